/*
 * Initializes the analytics service, then sends it one design event; without the service it does
 * nothing.
 */
#include "menus/AnalyticsInit.h"

#include "engine/core/Engine.h"
#include "platform/AnalyticsService.h"

namespace rb {

void AnalyticsInit::OnFirstFrame() {
  AnalyticsService* analytics = GetEngine().Service<AnalyticsService>();
  if (!analytics) return;
  analytics->Initialize();
  analytics->DesignEvent(kStartEvent);
}

}  // namespace rb
