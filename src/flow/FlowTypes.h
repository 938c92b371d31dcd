#pragma once

// Registers the flow managers' component types with the content loader.
void RegisterFlowTypes();
