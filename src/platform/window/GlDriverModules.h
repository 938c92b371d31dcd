#pragma once

// Keeps the GL driver's modules loaded until the process ends (see MesaLeaks.cpp). Call with a context open.
void PinGlDriverModules();
