#pragma once

class PlatformServices;

/// "Help": one message that says where to ask questions.
void PushButton5_Click(PlatformServices &services);
