// The panel script.
(function () {
  'use strict';
})();
