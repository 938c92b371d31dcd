#pragma once

// Registers the math folder's component types with the content loader.
void RegisterMathTypes();
