#include "presentation/UiManager.h"

// The level screens need the engine's UI, which has not landed; there is nothing to show yet.
void UiManager::Describe(platform::FieldSet<UiManager>& /*fields*/) {}

void UiManager::Initialize(Data& /*data*/) {}
void UiManager::StartLevel(Data& /*data*/) {}
