/*
 * Walks the blocks of a pool chain in a fixed order and collects their entries in a multimap by
 * permanent name. A handleBlock overload for each kind of block asks accepted() whether the
 * declared type fits and passes the value to store(). The member currentKey_ carries the
 * acquisition key id from traversePool to store() and is -1 outside a keyed block. The getValue
 * overloads and logAllSettings work on the collected multimap.
 */
#include "qdx2sql/variable_settings_impl.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace qarn::io::qdx2sql {

using logging::Level;
using logging::LoggerStream;
namespace QDX = QARN::io::QDX;

namespace {

// Messages written once in the life of the process, whatever the number of settings objects and
// the threads that build them.
std::atomic<bool> g_typeMismatchWarned{false};
std::atomic<bool> g_calibrationNoted{false};
std::atomic<bool> g_msmsParametersNoted{false};

// The longest "%f" result, that of the most negative double, has a sign, 309 digits, a point and 6
// decimals, 317 characters in all, so it fits; snprintf would cut off anything longer.
std::string printed(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

VariableSettingsImpl::VariableSettingsImpl(std::shared_ptr<const VariableDescriptions> descriptions,
                                           std::shared_ptr<const AcquisitionKeyMap> keys)
    : logger_(logging::Logger::getLogger("qarn.io.qdx2sql.VariableSettings")),
      descriptions_(std::move(descriptions)),
      keys_(std::move(keys)) {}

void VariableSettingsImpl::resetOncePerProcessMessages() {
  g_typeMismatchWarned = false;
  g_calibrationNoted = false;
  g_msmsParametersNoted = false;
}

void VariableSettingsImpl::typeMismatchWarning(const std::string& permanentName) {
  // exchange sets the flag and returns its old value in one step, so only one of several threads
  // gets past here. Later mismatches, of other variables too, are dropped without a message.
  if (g_typeMismatchWarned.exchange(true)) return;
  LoggerStream(logger_, Level::WARN) << "Variable type mismatch (declaration<->setting) for " << permanentName;
}

// An index that is not in the typed set gives null without a warning, since leaving variables out
// is normal. The returned pointer refers into the map of descriptions_, which this object keeps
// alive.
const VariableInfo* VariableSettingsImpl::accepted(std::uint16_t fileIndex, VariableType a,
                                                   std::optional<VariableType> b) {
  const auto& variables = descriptions_->variables();
  const auto it = variables.find(fileIndex);
  if (it == variables.end()) return nullptr;
  if (it->second.type == a || (b && it->second.type == *b)) return &it->second;
  typeMismatchWarning(it->second.description.PermanentName());
  return nullptr;
}

// Files the value under the current key id, so traversePool must set currentKey_ before its block
// is handled. Nothing is overwritten: values of one name stay in insertion order, on which both
// getValue overloads rely.
void VariableSettingsImpl::store(const VariableInfo& info, boost::any value) {
  settings_.emplace(info.description.PermanentName(), std::make_pair(currentKey_, std::move(value)));
}

template <class Header>
void VariableSettingsImpl::handleBlock(const QDX::VarTabValueBlock<Header>& block) {
  for (const auto& entry : block.entries) {
    // One kind of numeric entry serves both scalar types, and the declared type picks the
    // conversion. The stored type must match the declaration exactly, because any_cast does not
    // convert between int and double.
    const VariableInfo* info = accepted(entry.fileIndex, VariableType::Int, VariableType::Double);
    if (info == nullptr) continue;
    if (info->type == VariableType::Int) {
      store(*info, entry.AsInt());
    } else {
      store(*info, entry.AsDouble());
    }
  }
}

template <class Header>
void VariableSettingsImpl::handleBlock(const QDX::VarTabStringBlock<Header>& block) {
  for (const auto& entry : block.entries) {
    if (const VariableInfo* info = accepted(entry.fileIndex, VariableType::String)) store(*info, entry.text);
  }
}

template <class Header, class T>
void VariableSettingsImpl::handleBlock(const QDX::TypedVarTabValueBlock<Header, T>& block) {
  // The element type of the block fixes the one vector type it may fill: a block of doubles suits
  // DoubleVector, and an entry for a variable declared as a plain Double is refused as a mismatch.
  constexpr VariableType kType = std::is_same_v<T, std::int32_t> ? VariableType::IntVector
                                 : std::is_same_v<T, double>     ? VariableType::DoubleVector
                                                                 : VariableType::StringVector;
  for (const auto& entry : block.entries) {
    if (const VariableInfo* info = accepted(entry.fileIndex, kType)) store(*info, entry.values);
  }
}

template <class Block>
void VariableSettingsImpl::handleOptional(const std::shared_ptr<Block>& block) {
  // A null pointer means that the chain has no such block, which adds no settings.
  if (block) handleBlock(*block);
}

template <class Block>
void VariableSettingsImpl::traversePool(const std::vector<std::shared_ptr<Block>>& blocks) {
  for (const auto& block : blocks) {
    const auto& h = block->header;
    const AcquisitionKey key{h.polarity, h.scanMode, h.acquisitionMode, h.msLevel};
    // Without a key map no keyed block can be bound, so all of them are skipped.
    if (!keys_) continue;
    const auto it = keys_->find(key);
    // -1 marks values bound to no key, so storing a table under it would mix its values with the
    // unkeyed ones.
    if (it == keys_->end() || it->second == -1) continue;
    currentKey_ = it->second;
    handleBlock(*block);
    // Back to unkeyed, so that no later value inherits this block's key.
    currentKey_ = -1;
  }
}

void VariableSettingsImpl::read(const QDX::SegmentPoolChain& chain) {
  using P = QDX::SegmentPools;
  handleOptional(P::values(chain));
  handleOptional(P::strings(chain));
  handleOptional(P::ints(chain));
  handleOptional(P::doubles(chain));
  handleOptional(P::texts(chain));
  traversePool(P::keyedValues(chain));
  traversePool(P::keyedStrings(chain));
  traversePool(P::keyedInts(chain));
  traversePool(P::keyedDoubles(chain));
  traversePool(P::keyedTexts(chain));
  readingDone();
}

void VariableSettingsImpl::read(const QDX::SpectrumPoolChain& chain) {
  using P = QDX::SpectrumPools;
  // No pool of a spectrum goes through traversePool, so currentKey_ stays -1 and getValue by name
  // alone never meets a keyed value here.
  handleOptional(P::values(chain));
  handleOptional(P::strings(chain));
  // The calibration and the MS/MS parameters of a spectrum are not variables.
  if (!g_calibrationNoted.exchange(true)) {
    LoggerStream(logger_, Level::DEBUG) << "Ignoring CalibrationBlock in variables.";
  }
  if (!g_msmsParametersNoted.exchange(true)) {
    LoggerStream(logger_, Level::DEBUG) << "Ignoring MSMSParameterBlock in variables.";
  }
  handleOptional(P::ints(chain));
  handleOptional(P::doubles(chain));
  handleOptional(P::texts(chain));
  readingDone();
}

void VariableSettingsImpl::readingDone() {
  LoggerStream(logger_, Level::TRACE) << "Read " << settings_.size() << " variable settings.";
}

// Runs through all values of the name even after finding one, because a keyed value at any
// position must throw. Unkeyed values 3 and then 5 give 5; one more value under key 2 makes the
// call throw instead.
boost::any VariableSettingsImpl::getValue(const std::string& permanentName) const {
  const auto [first, last] = settings_.equal_range(permanentName);
  boost::any value;
  for (auto it = first; it != last; ++it) {
    if (it->second.first != -1) QARN_THROW(std::runtime_error("Variable unexpectedly set for a specific AK."));
    value = it->second.second;
  }
  return value;
}

boost::any VariableSettingsImpl::getValue(const std::string& permanentName, std::int32_t acquisitionKeyId) {
  LoggerStream(logger_, Level::TRACE) << "getValue( " << permanentName << " , " << acquisitionKeyId << " )";
  const auto [first, last] = settings_.equal_range(permanentName);
  for (auto it = first; it != last; ++it) {
    // The first match wins here, whereas the overload without a key returns the last: for unkeyed
    // values 3 and then 5, asking for key -1 gives 3.
    if (it->second.first == acquisitionKeyId) return it->second.second;
  }
  return {};
}

void VariableSettingsImpl::logAllSettings() const {
  // Spares the formatting of every value when the lines would not be written.
  if (!logger_.isEnabled(Level::TRACE)) return;
  for (const auto& [name, keyed] : settings_) {
    std::string text;
    // An unknown name or a value of another type throws; the message then takes the value's place
    // in the line, and the remaining settings are still logged.
    try {
      const VariableType type = descriptions_->getVariableType(name);
      switch (type) {
        case VariableType::Double:
          text = printed("%f", boost::any_cast<double>(keyed.second));
          break;
        case VariableType::String:
          text = boost::any_cast<std::string>(keyed.second);
          break;
        case VariableType::Int:
          text = std::to_string(boost::any_cast<std::int32_t>(keyed.second));
          break;
        default:
          // Vector values are not printed, only the number of their type.
          text = "<VariableType=" + std::to_string(static_cast<std::int32_t>(type)) + ">";
      }
    } catch (const std::exception& e) {
      text = e.what();
    }
    LoggerStream(logger_, Level::TRACE) << "Set " << name << " to " << text << " for AK " << keyed.first;
  }
}

}  // namespace qarn::io::qdx2sql
