// The font core: font file parser, language coverage, style classes, families and the scanner.
// Runs unchanged in a page and in a bare script context, so it uses only the language's own
// built-ins and reaches files through the interfaces its caller hands it.
(function () {
'use strict';
