#pragma once

#include <type_traits>
#include <vector>

namespace qarn::zvx {

class TemporaryOutputFile;

/// A sink body whose output becomes visible only through its completion step: commit() when the
/// run completed (throws when the output cannot be finished), discard() otherwise (never throws).
/// MGFOutput and MsmsSqliteOutput are such bodies.
template <class Body>
concept CompletableOutput = requires(Body& body) {
  body.commit();
  body.discard();
};

/// The completion step for the body of a serial sink node (SinkNode<Body, true>), called once
/// after the run's graph has finished: commits the body's output when `runCompleted`, else
/// discards it. A node that never made its body (no item reached it) has nothing to complete.
/// A failing commit passes its exception on; the run then fails and the output is removed.
/// With several sinks, complete the one most likely to fail first (the ".features" commit before
/// the MGF rename) and discard the others when it throws: a committed output cannot be taken back.
template <class SerialSinkNode>
void completeOutputSink(SerialSinkNode& node, bool runCompleted) {
  if (!node.hasBody()) return;
  auto handle = node.getBody();
  auto& body = *handle->body;
  static_assert(CompletableOutput<std::remove_reference_t<decltype(body)>>,
                "the sink's body has no commit() and discard()");
  if (runCompleted) {
    try {
      body.commit();
    } catch (...) {
      body.discard();
      throw;
    }
  } else {
    body.discard();
  }
}

/// The finished files of the body of a serial sink node whose files are committed together with
/// others (commitOutputFiles), still under their temporary names: the body's pendingFiles(). None
/// when the node never made its body. Throws what pendingFiles() throws.
template <class SerialSinkNode>
std::vector<TemporaryOutputFile*> pendingOutputFiles(SerialSinkNode& node) {
  if (!node.hasBody()) return {};
  auto handle = node.getBody();
  return handle->body->pendingFiles();
}

}  // namespace qarn::zvx
