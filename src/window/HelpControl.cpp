/*
 * Shows the help text in an OK-only message box titled with the application title, as one
 * FailureTrap step.
 */
#include "window/HelpControl.h"

#include "base/FailureTrap.h"
#include "base/PlatformServices.h"
#include "window/HelpMessage.h"
#include "window/WindowContext.h"

void helpClicked(PlatformServices &services)
{
    FailureTrap trap(services, handlerLocation("PushButton5_Click"));
    trap.step(100, [&] { services.messageBox(helpMessageText(), PlatformServices::OkOnly, applicationTitle); });
}
