#pragma once

#include <QString>

/// The Help button's answer: where to ask questions.
QString helpMessageText();

/// The contact page named by the Help message.
inline constexpr const char *contactPageUrl = "https://trelvane.example/contact/";
