#pragma once
#include "core/Text.h"

// The button set of a message box, and its answer.
enum class MessageButtons { Ok, OkCancel, YesNoCancel, YesNo };
enum class MessageResult { Ok, Cancel, Yes, No };

// The message boxes of the window: all that the offers and their workers need of it.
class MessageView {
  public:
    virtual ~MessageView() = default;

    // A task-modal message box without owner and icon; an empty caption shows the default caption.
    // May be called from worker threads.
    virtual MessageResult showMessage(const Text& text, MessageButtons buttons,
                                      const Text& caption = Text()) = 0;
};
