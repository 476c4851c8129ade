#include "frame_reading_pipeline.hpp"

#include "tdf_reader_pool.hpp"

#include <mavo-tims-readers/assign_trafos.hpp>
#include <mavo-tims-readers/make_frame.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>
#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <datastructures/data_frame.hpp>
#include <denoising/denoising_windows.hpp>

#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/free_memory.hpp>

#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::mavo {

namespace {

using qarn::algorithm::DenoisingFrameEvents;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using Frame = qarn::algorithm::DataFrame<int, int>;

/// One frame between the stages: its record and decoded content, and what the denoiser needs of it.
struct Prepared {
  ScanMetaData meta;
  std::size_t scans = 0;
  Frame frame;                  ///< kept where it is converted or judged alone
  DenoisingFrameEvents events;  ///< judged in a window
};
using Windows = qarn::algorithm::DenoisingWindows<Prepared>;

struct Converted {
  ScanMetaData meta;
  TimsFrameTable table;
  bool atEnd = false;  ///< made ready by the end of the stream
};

/// What travels through the pipeline: one frame of the reader, or the end of the stream.
struct Item {
  bool end = false;
  std::int64_t frameId = 0;
  qarn::io::tims::NormalizationType normalization = qarn::io::tims::NormalizationType::Default;
  std::shared_ptr<Prepared> prepared;
  std::vector<Windows::Ready> ready;  ///< denoised frames this item makes ready
  std::size_t readyCount = 0;
  std::vector<Converted> converted;   ///< in order; those before a failure
  std::exception_ptr failure;
};

/// The items between the first and the last stage. A pipeline whose task group is cancelled (the
/// workflow stopped) skips the stages still ahead of its items, so the last stage, which frees
/// them, never sees those; what is left here when the pipeline is over is freed with the set.
/// At most `tokens` items are in flight: the list never grows beyond its first capacity.
class ItemsInFlight {
 public:
  explicit ItemsInFlight(std::size_t tokens) { items_.reserve(tokens + 1); }
  ~ItemsInFlight() {
    for (Item* item : items_) delete item;
  }
  ItemsInFlight(ItemsInFlight const&) = delete;
  ItemsInFlight& operator=(ItemsInFlight const&) = delete;

  Item* add(std::unique_ptr<Item> item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(item.get());
    return item.release();
  }
  std::unique_ptr<Item> take(Item* item) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto const at = std::find(items_.begin(), items_.end(), item);
    if (at != items_.end()) {
      *at = items_.back();
      items_.pop_back();
    }
    return std::unique_ptr<Item>(item);
  }

 private:
  std::mutex mutex_;
  std::vector<Item*> items_;
};

/// Working lists of one pool thread (a stage never waits, so no other stage runs on the thread
/// while one uses them). They belong to one run and go with it: kept per thread beyond the run,
/// they would stay resident beside the frames through the clustering.
struct Workspace {
  qarn::io::tims::ScanStaging staging;
  DenoisingFrameEvents events;
  DenoisingFrameEvents survivors;
  DenoisingFrameEvents sortScratch;
  DenoisingFrameEvents ordered;
  std::vector<std::uint32_t> scanStarts;
  std::vector<DenoisingFrameEvents const*> window;
  Frame denoised;
};

}  // namespace

FrameReadingPipeline::FrameReadingPipeline(Settings settings, qarn::io::tims::SequentialFrameReaderTDF& reader,
                                           qarn::logging::Logger& logger)
    : settings_(std::move(settings)), reader_(reader), logger_(logger) {}

void FrameReadingPipeline::run(TimsInputDataChunk& chunk, std::uint64_t& framesRead) {
  TdfReaderPool readers(settings_.directory);
  tbb::enumerable_thread_specific<Workspace> workspaces;
  bool const denoise = settings_.denoise;
  auto const& parameters = settings_.denoising;
  std::size_t const k = parameters.frameNrTolerance;
  Windows windows(k);
  bool const trace = logger_.isEnabled(Level::TRACE);
  std::size_t const plannedRows = reader_.frameCount();
  std::string const database = reader_.reader().getDatabasePath();  // for the warnings of the last stage
  auto const cancelled = [this] { return settings_.callback != nullptr && settings_.callback->cancellationRequested(); };
  auto const converting = [&](ScanMetaData const& meta) {
    if (!trace) return;
    if (denoise) {
      LoggerStream(logger_, Level::TRACE) << "Converting frame #" << meta.scanId << "(" << meta.readIndex + 1 << "/"
                                          << plannedRows << "), rt = " << meta.rt << " s";
    } else {
      LoggerStream(logger_, Level::TRACE) << "Converting frame #" << meta.scanId << "(" << meta.readIndex + 1 << "/"
                                          << plannedRows << ")";
    }
  };

  std::atomic<bool> stop{false};  // a failure reached the chunk: nothing further is read
  bool inputEnded = false;        // first stage only
  std::size_t takenHere = 0;      // first stage only: frames taken from the reader by this run
  std::exception_ptr failure;     // last stage only
  double previousRt = 0.0;        // last stage only
  std::size_t framesDone = 0;     // last stage only

  std::size_t const tokens = 2 * static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency())) + 2;
  ItemsInFlight inFlight(tokens);

  // The reader's records, in acquisition order.
  auto read = tbb::make_filter<void, Item*>(tbb::filter_mode::serial_in_order, [&](tbb::flow_control& control) -> Item* {
    if (inputEnded) {
      control.stop();
      return nullptr;
    }
    auto item = std::make_unique<Item>();
    // The questions for cancellation are those of the frame loop read one frame at a time: with
    // denoising one after every frame (which warns), and one before every frame unless the
    // reader is at its end.
    bool end = stop.load();
    if (!end && denoise && takenHere > 0 && cancelled()) {
      LoggerStream(logger_, Level::WARN) << "Stopped reading because workflow was canceled.";
      end = true;
    }
    if (end || reader_.eof() || cancelled()) {
      inputEnded = true;
      item->end = true;
      return inFlight.add(std::move(item));
    }
    try {
      auto prepared = std::make_shared<Prepared>();
      prepared->meta.readIndex = framesRead;
      prepared->meta.scanId = static_cast<std::uint64_t>(reader_.getFrameId());
      prepared->meta.rt = static_cast<float>(reader_.getRT());
      assignTrafos(*settings_.metaDataList, prepared->meta, reader_);
      item->frameId = reader_.getFrameId();
      prepared->scans = reader_.getNumScans(item->frameId);
      item->normalization = reader_.getNormalizationTypeForFrame();
      item->prepared = std::move(prepared);
      ++framesRead;
      ++takenHere;
      reader_.next();
    } catch (...) {
      item->failure = std::current_exception();
      inputEnded = true;
    }
    return inFlight.add(std::move(item));
  });

  // Decoding; without denoising also the conversion.
  auto decode = tbb::make_filter<Item*, Item*>(tbb::filter_mode::parallel, [&](Item* item) -> Item* {
    if (item->end || item->failure || stop.load()) return item;
    try {
      Prepared& p = *item->prepared;
      {
        auto reader = readers.borrow();
        try {
          qarn::io::tims::readFrame(*reader, item->frameId, 0, static_cast<std::uint32_t>(p.scans), item->normalization,
                                    p.frame, workspaces.local().staging);
        } catch (...) {
          reader.release();  // a reader whose decoding failed is not reused
          throw;
        }
      }
      if (!denoise) {
        converting(p.meta);
        item->converted.push_back(Converted{p.meta, makeFrame(p.frame, p.meta, settings_.mzInterval, logger_), false});
        item->prepared.reset();
      } else if (k > 0) {
        qarn::algorithm::denoisingEventsOf(p.frame, p.events, workspaces.local().sortScratch);
        p.frame = Frame();
      }
    } catch (...) {
      item->failure = std::current_exception();
    }
    return item;
  });

  // The denoiser's windows, fed in acquisition order.
  auto window = tbb::make_filter<Item*, Item*>(tbb::filter_mode::serial_in_order, [&](Item* item) -> Item* {
    if (!denoise || item->failure || stop.load()) return item;
    if (item->end) {
      windows.finish(item->ready);
    } else {
      windows.add(std::move(item->prepared), item->ready);
    }
    item->readyCount = item->ready.size();
    return item;
  });

  // Judging the ready frames in their windows, conversion.
  auto judge = tbb::make_filter<Item*, Item*>(tbb::filter_mode::parallel, [&](Item* item) -> Item* {
    if (!denoise || item->failure || stop.load()) return item;
    try {
      Workspace& w = workspaces.local();
      for (auto const& r : item->ready) {
        Prepared const& own = *r.own;
        if (k == 0) {
          qarn::algorithm::denoiseFrameAlone(own.frame, w.denoised, parameters, w.events, w.survivors);
        } else {
          w.window.clear();
          for (auto const& f : r.window) w.window.push_back(&f->events);
          qarn::algorithm::judgeFrameInWindow(w.window, own.events, own.scans, parameters, w.survivors, w.ordered,
                                              w.scanStarts, w.denoised);
        }
        converting(own.meta);
        item->converted.push_back(Converted{own.meta, makeFrame(w.denoised, own.meta, settings_.mzInterval, logger_), r.atEnd});
      }
    } catch (...) {
      item->failure = std::current_exception();
    }
    item->ready.clear();  // the windows' frames go as soon as no item needs them
    return item;
  });

  // The rows, in acquisition order.
  auto append = tbb::make_filter<Item*, void>(tbb::filter_mode::serial_in_order, [&](Item* raw) {
    std::unique_ptr<Item> const item = inFlight.take(raw);
    if (failure) return;
    if (denoise) {
      if (item->end) {
        if (trace) LoggerStream(logger_, Level::TRACE) << "Calling final processing on denoising algorithm...";
        LoggerStream(logger_, Level::DEBUG) << item->readyCount << " frames were denoised.";
      } else if (trace && !item->failure) {
        LoggerStream(logger_, Level::TRACE) << item->readyCount << " frames were denoised.";
      }
    }
    for (auto& c : item->converted) {
      if (!c.table.empty()) {
        chunk.push_back(TimsInputDataChunk::row_type(c.meta.readIndex, c.meta.rt, std::move(c.table)));
      } else if (!denoise) {
        LoggerStream(logger_, Level::TRACE) << "Blipp";
      }
      if (denoise && !c.atEnd) {
        if (previousRt >= c.meta.rt) {
          LoggerStream(logger_, Level::WARN) << "Wrong RT order detected: " << previousRt << " before " << c.meta.rt
                                             << " s (" << database << ", frame " << c.meta.scanId << ")";
        }
        previousRt = c.meta.rt;
      }
    }
    if (item->failure) {
      failure = item->failure;
      stop.store(true);
      return;
    }
    if (!item->end) {
      ++framesDone;
      if (settings_.reportProgress) settings_.reportProgress(framesDone);
    } else if (denoise) {
      LoggerStream(logger_, Level::INFO) << "Finished reading MS data of " << settings_.directory;
    }
  });

  tbb::parallel_pipeline(tokens, read & decode & window & judge & append);
  // The decoded frames and event lists of the pool threads are gone; their pages go back.
  qarn::sys::returnFreeMemoryToSystem();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qarn::io::mavo
