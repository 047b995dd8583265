// The font core: font file parser, language coverage, style classes, families and the scanner.
// Runs unchanged in a page and in a bare script context, so it relies only on the language's own
// built-ins (what a page offers besides, such as TextDecoder, it looks for on the global object
// first) and reaches files through the interfaces its caller hands it.
(function () {
'use strict';
