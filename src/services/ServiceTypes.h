#pragma once

// Registers the service layer's component types (the system service, adverts, consent, the debug tools it
// opens) with the content loader.
void RegisterServicesTypes();
