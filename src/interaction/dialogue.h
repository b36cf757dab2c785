// The start-up dialogue on the text console: the default view, or bounds and
// grid settings typed by the user.
#pragma once

// Asks the three questions and leaves the View fully set, scales included.
void run_settings_dialogue();
