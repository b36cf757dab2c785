// The start-up dialogue on the text console: the default view, or bounds and
// grid settings typed by the user.
#pragma once

// What the window's title and the page's read-out say while the questions wait.
constexpr const char* DIALOGUE_TITLE = "curvplot: answer the questions";
// The answers that take the default view.
constexpr const char* DEFAULT_ANSWERS = "y\n";

// Asks the three questions and leaves the View fully set, scales included.
void run_settings_dialogue();
