#include "services/ServiceTypes.h"

#include "platform/resources/ComponentRegistry.h"
#include "presentation/DebugButton.h"
#include "presentation/DebugMenuBase.h"
#include "presentation/FpsView.h"
#include "presentation/HiddenCommand.h"
#include "services/AdService.h"
#include "services/GdprDialog.h"
#include "services/ScalabilityAdWrapper.h"

void RegisterServiceTypes() {
  using platform::ComponentRegistry;
  ComponentRegistry::Register<Vorlan::HyperCasual::AdService>("AdService");
  ComponentRegistry::Register<Vorlan::ScalabilityAdWrapper>("ScalabilityAdWrapper");
  ComponentRegistry::Register<Vorlan::GdprDialog>("GdprDialog");
  ComponentRegistry::Register<Vorlan::HiddenCommand>("HiddenCommand");
  ComponentRegistry::Register<Vorlan::DebugMenuBase>("DebugMenuBase");
  ComponentRegistry::Register<Vorlan::FpsView>("FpsView");
  ComponentRegistry::Register<DebugButton>("DebugButton");
}
