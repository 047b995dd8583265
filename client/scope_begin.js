// Everything below shares one strict function scope; only `NativeHost` reaches the page's global object.
(function () {
'use strict';
