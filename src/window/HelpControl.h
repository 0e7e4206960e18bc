#pragma once

class PlatformServices;

/// "Help": one message that says where to ask questions.
void helpClicked(PlatformServices &services);
