// The panel script: every source listed in ORDER shares this one function scope.
(function () {
'use strict';
