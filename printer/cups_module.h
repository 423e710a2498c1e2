// What crosses between the form and the CUPS module labeldesk-cups.so, in plain C: the form
// carries a C++ runtime of its own (linked in) and the module the shared one that libcups
// brings, so no C++ object, string or exception may pass between them. Text goes as bytes with
// a length, UTF-8 where it is words; the form converts to and from its code page itself.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever what follows changes, so that a module left from another build is refused.
#define LABELDESK_CUPS_MODULE_VERSION 4

// What the module asks of the program that loads it. It links none of the program's libraries,
// so the break flag it looks at is the program's own. Each callback gets Context back, returns
// at once, and never unwinds into the module.
typedef struct LabeldeskCupsHost {
    void* Context;
    // Nonzero once a break has come: every wait for the server gives up.
    int (*BreakRequested)(void* context);
    // Nonzero when a break ends the program now: the module stops what it is doing, leaves the
    // job's state in order and returns, and the program ends once the call is back.
    int (*EndIfBreakRequested)(void* context);
    // Nonzero when the user has asked to stop a wait (Escape).
    int (*CancelAsked)(void* context);
    // How long a job (setting it up, its document, its end) waits on a server that takes none of
    // its bytes and answers nothing before the server is taken as not responding: the time runs
    // from the server's last progress, across the job's calls, and not anew at each write.
    int ReplyMilliseconds;
} LabeldeskCupsHost;

// A job option such as the media: name and value.
typedef struct LabeldeskCupsOption {
    const char* Name;
    size_t NameLength;
    const char* Value;
    size_t ValueLength;
} LabeldeskCupsOption;

enum LabeldeskCupsStatus {
    LabeldeskCupsDone = 0,    // everything reached the queue (or there was no job)
    LabeldeskCupsHeld = 1,    // the queue took the job but keeps it waiting
    LabeldeskCupsFailed = 2,  // the job failed; the message says why
};

// A size of paper a queue can print on: its name as the queue knows it (PWG, NUL-ended), its
// size as the queue lays it (width across the feed), and what the printer cannot print at each
// edge, all in millimetres.
typedef struct LabeldeskCupsMedia {
    char Name[128];
    double Width;
    double Length;
    double Left;
    double Bottom;
    double Right;
    double Top;
} LabeldeskCupsMedia;

// What a queue prints on, as the server says it.
typedef struct LabeldeskCupsPaper {
    int Raw;  // nonzero for a queue without a driver: it takes the bytes as they are
    int HasDefault;
    LabeldeskCupsMedia Default;  // the queue's default media
    int HasSize;
    LabeldeskCupsMedia Size;  // the queue's media of the size asked for, either way round
    // Nonzero when some media the queue lists holds the size asked for, either way round, or
    // when it lists none.
    int Holds;
} LabeldeskCupsPaper;

// The settings a queue may have an option of its driver's for.
enum LabeldeskCupsSettingKind {
    LabeldeskCupsCut = 0,       // "each": cut after every label; "end": at the job's end
    LabeldeskCupsDarkness = 1,  // one of the driver's darkness or print density choices
};

// A queue's own option for a setting: the driver's option and choice, NUL-ended.
typedef struct LabeldeskCupsSetting {
    char Name[64];
    char Value[64];
} LabeldeskCupsSetting;

enum LabeldeskCupsFound {
    LabeldeskCupsNotAsked = 0,  // the queue could not be asked; the message says why
    LabeldeskCupsFoundIt = 1,
    LabeldeskCupsNoSuch = 2,  // the queue has no such option or choice; the message says so
};

// One queue as the program configured it, with at most one job at a time.
typedef struct LabeldeskCupsQueue LabeldeskCupsQueue;

typedef struct LabeldeskCupsModule {
    int Version;  // LABELDESK_CUPS_MODULE_VERSION
    // The queue "NAME" or "NAME/INSTANCE"; empty for the default queue, chosen as lp chooses
    // it. Nothing is asked of the server until a job starts. The host is copied.
    LabeldeskCupsQueue* (*Open)(const char* name, size_t nameLength, const LabeldeskCupsHost* host);
    // Cancels what was sent of a job never ended, and frees the queue.
    void (*Close)(LabeldeskCupsQueue* queue);
    // Makes a job of one document. A null format is the queue's choice: raw bytes for a raw
    // queue, UTF-8 text for a queue with a driver (WantsText then says which). The options go
    // with the job, over those the queue's lpoptions give. Zero when it failed: EndJob says why.
    int (*StartJob)(LabeldeskCupsQueue* queue, const char* title, size_t titleLength,
                    const char* format, size_t formatLength, const LabeldeskCupsOption* options,
                    size_t optionCount);
    // Nonzero when the started job, of the queue's choice, goes as text to be laid out.
    int (*WantsText)(const LabeldeskCupsQueue* queue);
    // Adds bytes to the started job's document. Zero when the job has failed.
    int (*Write)(LabeldeskCupsQueue* queue, const char* bytes, size_t length);
    // Completes the started job (or drops what was sent of a failed one) and says how it went;
    // the message, UTF-8, stays the queue's until its next call.
    int (*EndJob)(LabeldeskCupsQueue* queue, const char** message, size_t* messageLength);
    // Drops a job never ended: what was sent of it is cancelled on the server.
    void (*CancelJob)(LabeldeskCupsQueue* queue);
    // Asks the server what the queue prints on, and which of its media is `width` x `length`
    // millimetres (laid either way; 0 x 0 asks for none). Zero when the queue cannot be asked:
    // the message, UTF-8, says why and stays the queue's until its next call.
    int (*DescribePaper)(LabeldeskCupsQueue* queue, double width, double length,
                         LabeldeskCupsPaper* paper, const char** message, size_t* messageLength);
    // Finds the queue's own option (its driver's) for a setting of `kind` set to `value`, as
    // LabeldeskCupsFound says; the message, UTF-8, stays the queue's until its next call.
    int (*FindSetting)(LabeldeskCupsQueue* queue, int kind, const char* value, size_t valueLength,
                       LabeldeskCupsSetting* setting, const char** message, size_t* messageLength);
    // The request id of the last job the queue took whole, as lp names it ("QUEUE-N"), or "".
    const char* (*LastRequestId)(const LabeldeskCupsQueue* queue, size_t* length);
} LabeldeskCupsModule;

// The module's one entry, found with dlsym by this name.
#define LABELDESK_CUPS_MODULE_ENTRY "LabeldeskCupsModuleEntry"
typedef const LabeldeskCupsModule* (*LabeldeskCupsModuleEntryFunction)(void);
const LabeldeskCupsModule* LabeldeskCupsModuleEntry(void);

#ifdef __cplusplus
}
#endif
