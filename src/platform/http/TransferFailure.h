#pragma once

class Transfer;

// Raises the numbered error of a failed transfer, with the component's
// description of what happened (ErrorNumber::Inet*); a cancelled one raises
// RequestCancelled. The descriptions end
// without a full stop: callers append to them (". Would you like to ...",
// " while attempting to ...").
[[noreturn]] void raiseTransferFailure(const Transfer &transfer);

// A text answer that waited in a file, and cannot be read back from it.
[[noreturn]] void raiseUnreadableAnswer(const Transfer &transfer);
