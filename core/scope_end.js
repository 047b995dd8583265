globalThis.QLCore = Object.freeze({ scanner, families });
})();
