#pragma once

// Registers the service layer's and the debug tools' component types with the content loader.
void RegisterServiceTypes();
