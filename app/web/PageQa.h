#pragma once
namespace eng {
class App;
}

// The QA driver's operations for the page: `Module.qa(line)` (engine/platform/web/pre.js) hands
// one operation line to the driver and resolves with its one-line answer, as `--script -` answers
// on the desktop. The operation runs in the page's own frames.
void startPageQa(eng::App& app);
