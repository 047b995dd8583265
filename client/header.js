// Glyphary host layer.
