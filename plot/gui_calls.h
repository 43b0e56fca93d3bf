// Calls made on worker threads, run on the GUI thread in the order they were
// made. They cross under a lock of ours, and the toolkit only wakes the GUI
// thread with a bare event: the toolkit's own queue hands its contents over
// under locks the thread sanitizer cannot see, so a call carried by it looked
// like a race between the thread that made it and the one that ran it.
#pragma once

#include <functional>

class QObject;

namespace sm {

// Runs `call` on the GUI thread, unless `receiver` is gone by its turn (or
// there is no application object to run it). Any thread.
void call_on_gui_thread(QObject* receiver, std::function<void()> call);

}  // namespace sm
