/*
 * Shows the help message in an OK-only message box with the application title, run inside a
 * FailureTrap.
 */
#include "help/HelpControl.h"

#include "help/HelpMessage.h"
#include "shell/FailureTrap.h"
#include "shell/PlatformServices.h"
#include "shell/WindowContext.h"

void PushButton5_Click(PlatformServices &services)
{
    FailureTrap trap(services, handlerLocation("PushButton5_Click"));
    trap.step(100, [&] { services.messageBox(helpMessageText(), PlatformServices::OkOnly, applicationTitle); });
}
