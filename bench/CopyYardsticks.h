#pragma once
// The exact cuts, splits and batches of our engine with no codec set, each against the `ffmpeg -c copy`
// command doing the same job (the physical limit: it copies from the key frame before, so it is not
// exact). Each case runs ours and ffmpeg in turn, pair by pair, and prints the median ratios of wall time
// and peak memory.
//
//   cut-copy     5 minutes out of a 10-minute 1080p H.264 file with key frames 10 s apart, mid-GOP
//   split-copy   that file split into 7 equal pieces (points mid-GOP), against its floor as the joins
//                below: the pieces copied plus the key-frame intervals that hold their inner edges encoded
//                (the fixture's flat picture with its stamp: asked for 8 Mbit/s, it comes to about
//                80 kbit/s, so the copy is 16 MB and the seams' decoding and encoding weigh most)
//   batch-copy   ten 30 s 720p files (key frames 2 s apart) each cut 5.32-20.32 s
//
// Joins of ranges and HEVC cuts, against their floor: `ffmpeg -c copy` of the ranges kept plus, with
// the encoder's fastest preset, the key-frame intervals that hold a range's edges (the seams):
//
//   removal-copy   13 s removed from the middle of a 10-minute 1080p H.264 file (key frames 10 s
//                  apart): the two ranges left joined with codec "copy"
//   merge-copy     three 60 s ranges of that file, every edge mid-GOP, joined with codec "copy"
//   hevc-cut-copy  a 60 s mid-GOP cut of a 3-minute 720p HEVC file (key frames 4 s apart), no codec set
//   vob-removal-copy  13.2 s removed from a 3-minute DVD-like program stream (MPEG-2 720 x 576 in open
//                  GOPs of 15 with B-pictures, AC-3), joined with codec "copy" into a .vob; its seams are
//                  encoded by FFmpeg's MPEG-2 encoder
//   phone-removal-copy  13 s removed from a minute of a phone's 1080p30 HEVC Main 10 (`hvc1`, key frames
//                  1 s apart) stored with a 90-degree rotation flag, no codec set: copied as stored
//   hevc-open-removal-copy, hevc-open-cut-copy   13 s removed from, and a 60 s mid-GOP cut of, a
//                  10-minute 1080p HEVC file from x265's defaults (open GOPs, key frames 10 s apart)
//   avi-removal-copy  13.2 s removed from a 5-minute older AVI (MPEG-4 Part 2 720 x 400 tagged XVID,
//                  B-frames, key frames 10 s apart, MP3), joined with codec "copy" into an .avi; its seams
//                  are encoded by FFmpeg's MPEG-4 encoder
//   mov422-removal-copy  13 s removed from a minute of a camera's 1080p29.97 mov: H.264 4:2:2 10-bit
//                  (key frames 1 s apart, B-frames), 24-bit PCM sound, a timecode track
//   ts-cut-copy, ts-removal-copy   a 60 s mid-GOP cut of, and 13 s removed from, 3 minutes of a 1080i50
//                  H.264 broadcast `.ts` (MBAFF, top field first, parameter sets in band, closed GOPs of
//                  a second with B-frames, AC-3), into a `.ts`, no codec set
//   ts-progressive-cut-copy, ts-progressive-removal-copy   the same jobs on the progressive 1080p50 kind
//
// Ours of the split and the batch is the `cutter_chains` program beside this one: it runs the chains the
// splitter and the batch cutter run, so the figures include their pieces run side by side.
//
// The sources are kept in `cache`, since making them takes minutes. Those of the joins and the HEVC cut
// are made cheaply by the `ffmpeg` command (a test pattern at a low rate, the fastest preset).
#include <string>
#include <vector>

namespace bench {

// The names of the cases above.
std::vector<std::string> copyYardstickCases();
// The split's pieces, and the range every file of the batch keeps (seconds).
constexpr int kSplitPieces = 7;
constexpr const char *kBatchStart = "5.32", *kBatchEnd = "20.32";

// Runs the case `name` `runs` times; `self` is this program (for the --ours-* modes; cutter_chains is
// looked for beside it). 0 on success.
int runCopyYardstick(const std::string &name, int runs, const std::string &self, const std::string &cache,
                     const std::string &folder);

} // namespace bench
