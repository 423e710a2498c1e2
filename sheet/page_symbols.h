// The barcode symbols of a page's labels, made on threads of their own while the page's lines are
// drawn.
#pragma once

#include <cstddef>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "label/label_barcode.h"
#include "sheet/barcode_symbol.h"

namespace labeldesk {

// How many threads make the symbols of a page of `labels`: LABELDESK_SYMBOL_THREADS where it is a
// number from 1 on, at most `labels`; else as many as the machine runs at once, at most one for
// every four labels. 1 makes each symbol as its label is drawn.
unsigned SymbolThreads(int labels);

// A page's symbols: each thread makes those of a run of the page's labels, the first run's first,
// so that the page's first symbol is there soon after its first label's lines are drawn. A symbol
// is as BarcodeMaker makes it, whichever thread makes it, and only a page's are held at a time.
class PageSymbols {
  public:
    PageSymbols(BarcodeKind kind, bool withText, unsigned threads);
    ~PageSymbols();
    PageSymbols(const PageSymbols&) = delete;
    PageSymbols& operator=(const PageSymbols&) = delete;
    // Starts making the symbols of `codes`, a page's labels' in order ("" where a label has none),
    // once the last page's are all made.
    void Start(std::vector<std::string> codes);
    // The symbol of the code at `at` of those started, once its thread has made it.
    BarcodeSymbol Take(std::size_t at);

  private:
    // A thread and the run of a page's codes it makes, told to start by Go and telling that it is
    // done by Done.
    struct Worker {
        explicit Worker(BarcodeMaker maker) : Maker(std::move(maker)) {}
        BarcodeMaker Maker;
        std::size_t From = 0, To = 0;
        bool Busy = false;  // started on a run not yet waited for
        std::binary_semaphore Go{0}, Done{0};
        std::jthread Thread;  // last, so that it is joined before the rest is let go
    };
    void Work(Worker& worker);
    void Wait(Worker& worker);

    BarcodeMaker Maker;  // where no thread makes the symbols
    std::vector<std::string> Codes;
    std::vector<BarcodeSymbol> Symbols;
    std::vector<std::unique_ptr<Worker>> Workers;
    bool Stopping = false;
};

}  // namespace labeldesk
