// The bridge between the panel and the host layer.
(function () {
  'use strict';
})();
