/*
 * Splits a page's codes into contiguous runs, one per worker, and hands them over with two
 * semaphores instead of a lock: Go passes the codes and bounds, Done passes the symbols back.
 * Start comes before Take, both on one calling thread, since Busy is unguarded. Below two threads
 * there are no workers, and Take makes each symbol itself.
 */
#include "sheet/page_symbols.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace labeldesk {

unsigned SymbolThreads(int labels) {
    const unsigned most = static_cast<unsigned>(std::max(1, labels));
    if (const char* given = std::getenv("LABELDESK_SYMBOL_THREADS")) {
        char* end = nullptr;
        const long number = std::strtol(given, &end, 10);
        if (end != given && *end == '\0' && number >= 1)
            return std::min(most, static_cast<unsigned>(std::min(number, 1024L)));
    }
    // A thread woken for fewer symbols than this costs the page more than it saves.
    constexpr unsigned SymbolsAThread = 4;
    // 30 labels on 8 hardware threads give min(8, 30 / 4) = 7.
    return std::min(
        {std::max(1u, std::thread::hardware_concurrency()), std::max(1u, most / SymbolsAThread)});
}

PageSymbols::PageSymbols(BarcodeKind kind, bool withText, unsigned threads)
    : Maker(kind, withText) {
    if (threads < 2) return;
    // libzint keeps nothing of a symbol outside it: each thread makes its own with its own maker.
    for (unsigned thread = 0; thread < threads; ++thread) {
        // Held by pointer, so the reference its thread keeps stays valid as Workers grows.
        Workers.push_back(std::make_unique<Worker>(Maker));
        Worker& worker = *Workers.back();
        worker.Thread = std::jthread([this, &worker] { Work(worker); });
    }
}

PageSymbols::~PageSymbols() {
    // Each run ends first, so the Go below can only wake a worker to see Stopping.
    for (const std::unique_ptr<Worker>& worker : Workers) Wait(*worker);
    Stopping = true;
    for (const std::unique_ptr<Worker>& worker : Workers) worker->Go.release();
}

void PageSymbols::Work(Worker& worker) {
    for (;;) {
        worker.Go.acquire();
        if (Stopping) return;
        for (std::size_t at = worker.From; at < worker.To; ++at)
            if (!Codes[at].empty()) Symbols[at] = worker.Maker.Make(Codes[at]);
        worker.Done.release();
    }
}

void PageSymbols::Wait(Worker& worker) {
    // Done is released once a run; a second acquire would block forever.
    if (!worker.Busy) return;
    worker.Done.acquire();
    worker.Busy = false;
}

void PageSymbols::Start(std::vector<std::string> codes) {
    // Workers use Codes and Symbols unlocked, so neither may change during a run.
    for (const std::unique_ptr<Worker>& worker : Workers) Wait(*worker);
    Codes = std::move(codes);
    Symbols.assign(Codes.size(), {});
    const std::size_t runs = std::min(Workers.size(), Codes.size());
    for (std::size_t run = 0; run < runs; ++run) {
        Worker& worker = *Workers[run];
        // 10 codes over 4 runs split at 0, 2, 5, 7 and 10, without gap or overlap.
        worker.From = run * Codes.size() / runs;
        worker.To = (run + 1) * Codes.size() / runs;
        worker.Busy = true;
        worker.Go.release();
    }
}

BarcodeSymbol PageSymbols::Take(std::size_t at) {
    for (const std::unique_ptr<Worker>& worker : Workers)
        if (worker->Busy && at >= worker->From && at < worker->To) {
            Wait(*worker);
            // Moved out, so each symbol can be taken once.
            return std::move(Symbols[at]);
        }
    if (Workers.empty()) return Maker.Make(Codes[at]);
    return std::move(Symbols[at]);
}

}  // namespace labeldesk
