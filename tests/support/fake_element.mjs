// A stand-in for a page element in the Node tests of the panel's page-free logic: classes, listeners
// and the few properties those sources read and write.
export class FakeEl {
  constructor(id = '', tagName = 'DIV') {
    this.id = id;
    this.tagName = tagName;
    this.dataset = {};
    // A subclass may lay out its own children.
    if (!('children' in this)) this.children = [];
    this.style = { props: {}, setProperty(name, value) { this.props[name] = value; } };
    this.classes = new Set();
    this.classList = {
      add: (c) => this.classes.add(c),
      remove: (c) => this.classes.delete(c),
      toggle: (c, on = !this.classes.has(c)) => (on ? this.classes.add(c) : this.classes.delete(c)),
      contains: (c) => this.classes.has(c),
    };
    this.listeners = {};
    this.hidden = false;
    this.textContent = '';
    this.innerHTML = '';
    this.value = '';
    this.placeholder = '';
    this.focused = 0;
    this.selected = 0;
  }

  addEventListener(type, fn) {
    (this.listeners[type] ||= []).push(fn);
  }

  removeEventListener(type, fn) {
    this.listeners[type] = (this.listeners[type] || []).filter((f) => f !== fn);
  }

  fire(type, fields = {}) {
    const event = { type, target: this, stopped: false, prevented: false, stopPropagation() { this.stopped = true; }, preventDefault() { this.prevented = true; }, ...fields };
    for (const fn of (this.listeners[type] || []).slice()) fn(event);
    return event;
  }

  querySelectorAll() {
    return [];
  }

  focus() {
    this.focused++;
  }

  select() {
    this.selected++;
  }
}
