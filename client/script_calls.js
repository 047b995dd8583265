// Calls into the design application and the target it follows.
// This build does not carry them yet: no target is known and every script call fails.

let target = null;

function hostCall(fn, args) {
  return Promise.reject(notBuilt('设计软件调用'));
}

function refreshTarget() {}
