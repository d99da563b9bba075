// The animation file writer (tools/kivanim) under the tests' namespace, so
// that the tests name its specs and functions as they do the other writers'.
#pragma once
#include "kivanim/AnimationFileWriter.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv::test {

using animation_writer::AnimationBytes;
using animation_writer::Key;
using animation_writer::KeyBytes;
using animation_writer::LayerRecordBytes;
using animation_writer::OldAnimationBytes;
using animation_writer::PackBody;
using animation_writer::TAnimationSpec;
using animation_writer::TEmbedSpec;
using animation_writer::TLayerSpec;
using animation_writer::TMotionSpec;
using animation_writer::TOldAnimationSpec;
using animation_writer::TOldKeySpec;
using animation_writer::TOldLayerSpec;
using animation_writer::TOldMotionSpec;
using animation_writer::TPacking;

}  // namespace kiv::test
