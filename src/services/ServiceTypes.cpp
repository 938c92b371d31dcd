/*
 * Binds the service layer's seven component classes to the names that content uses for them. The
 * names leave out the namespace, so classes from Vorlan and from Vorlan::HyperCasual share one set
 * of names and must not clash.
 */
#include "services/ServiceTypes.h"

#include "platform/resources/ComponentRegistry.h"
#include "services/AdService.h"
#include "services/DebugMenuBase.h"
#include "services/FpsView.h"
#include "services/GdprDialog.h"
#include "services/HiddenCommand.h"
#include "services/ScalabilityAdWrapper.h"
#include "services/SystemService.h"

void RegisterServicesTypes() {
  using platform::ComponentRegistry;
  ComponentRegistry::Register<Vorlan::HyperCasual::SystemService>("SystemService");
  ComponentRegistry::Register<Vorlan::HyperCasual::AdService>("AdService");
  ComponentRegistry::Register<Vorlan::ScalabilityAdWrapper>("ScalabilityAdWrapper");
  ComponentRegistry::Register<Vorlan::GdprDialog>("GdprDialog");
  ComponentRegistry::Register<Vorlan::HiddenCommand>("HiddenCommand");
  ComponentRegistry::Register<Vorlan::DebugMenuBase>("DebugMenuBase");
  ComponentRegistry::Register<Vorlan::FpsView>("FpsView");
}
