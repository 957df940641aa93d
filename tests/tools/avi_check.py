#!/usr/bin/env python3
"""Independent checker of OpenDML AVI files, written from the AVI and OpenDML
layout alone (Python standard library only).

It walks every 'RIFF' ('AVI ' first, then 'AVIX'), every list and every
'movi'; checks chunk sizes, pad bytes and segment limits; resolves every
'idx1', 'indx' and 'ix##' entry to a chunk with the right id, size and key
flag; requires every data chunk to be indexed; and compares the counts of
'avih', 'dmlh' and every 'strh' with the chunks found.

Usage: avi_check.py FILE... [--first-limit N] [--avix-limit N]
Prints one line per problem; exits 1 when any file has one.
"""

import argparse
import struct
import sys

FIRST_RIFF_LIMIT = 0x3FFFFFFE
AVIX_LIMIT = 0x7FFFFFFE
AVIF_HASINDEX = 0x10
AVIIF_KEYFRAME = 0x10
DELTA_FRAME_BIT = 0x80000000
PCM_SUBFORMAT_TAIL = bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])


class Chunk:
    """One chunk: code, payload size, list type (lists only), header offset."""

    def __init__(self, code, size, position, list_type=None):
        self.code = code
        self.size = size
        self.position = position
        self.list_type = list_type
        self.children = []

    @property
    def payload(self):
        return self.position + (12 if self.list_type is not None else 8)

    @property
    def end(self):
        return self.position + 8 + self.size + (self.size & 1)

    def child(self, code, list_type=None):
        for c in self.children:
            if c.code == code and (list_type is None or c.list_type == list_type):
                return c
        return None

    def name(self):
        return f"{self.code}/{self.list_type}" if self.list_type else self.code


class Checker:
    def __init__(self, data, first_limit=FIRST_RIFF_LIMIT, avix_limit=AVIX_LIMIT):
        self.data = data
        self.first_limit = first_limit
        self.avix_limit = avix_limit
        self.problems = []
        self.segments = []

    def fail(self, text):
        self.problems.append(text)

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def u64(self, offset):
        return struct.unpack_from("<Q", self.data, offset)[0]

    def code(self, offset):
        return self.data[offset:offset + 4].decode("latin-1")

    # The chunk tree, every list walked; each list's children must fill it
    # exactly, and every pad byte must be zero.
    def walk(self, start, end, depth=0):
        chunks = []
        pos = start
        while pos < end:
            if pos + 8 > end:
                self.fail(f"chunk header at {pos} runs past its parent (ends {end})")
                break
            code, size = self.code(pos), self.u32(pos + 4)
            is_list = code in ("RIFF", "LIST")
            if is_list and size < 4:
                self.fail(f"list at {pos} too small for its type: {size}")
                chunk = Chunk(code, size, pos)
            else:
                chunk = Chunk(code, size, pos, self.code(pos + 8) if is_list else None)
            chunks.append(chunk)
            if pos + 8 + size > end:
                self.fail(f"{chunk.name()} at {pos} of size {size} runs past its parent (ends {end})")
                break
            if size & 1:
                pad = pos + 8 + size
                if pad >= end:
                    self.fail(f"{chunk.name()} at {pos}: pad byte missing")
                elif self.data[pad] != 0:
                    self.fail(f"{chunk.name()} at {pos}: pad byte is {self.data[pad]}, not 0")
            if chunk.list_type is not None and depth < 8:
                chunk.children = self.walk(pos + 12, pos + 8 + size, depth + 1)
            pos = chunk.end
        return chunks

    def check(self):
        top = self.walk(0, len(self.data))
        if not top or top[0].code != "RIFF" or top[0].list_type != "AVI ":
            self.fail("file does not begin with 'RIFF' ... 'AVI '")
            return self.problems
        for i, riff in enumerate(top):
            expected = "AVI " if i == 0 else "AVIX"
            if riff.code != "RIFF" or riff.list_type != expected:
                self.fail(f"top-level chunk {i} at {riff.position} is {riff.name()}, not RIFF/{expected}")
                continue
            limit = self.first_limit if i == 0 else self.avix_limit
            if 8 + riff.size > limit:
                self.fail(f"segment {i} at {riff.position} has {8 + riff.size} bytes, over its limit {limit}")
            movi = riff.child("LIST", "movi")
            if movi is None:
                self.fail(f"segment {i} has no 'movi'")
            self.segments.append((riff, movi))
        first = top[0]
        hdrl = first.child("LIST", "hdrl")
        if hdrl is None:
            self.fail("no 'hdrl'")
            return self.problems
        self.read_headers(hdrl)
        if not self.streams:
            return self.problems
        self.collect_movi_chunks()
        self.check_idx1(first)
        self.check_odml_indexes()
        self.check_counts()
        return self.problems

    # Headers

    def read_headers(self, hdrl):
        self.streams = []
        avih = hdrl.child("avih")
        if avih is None or avih.size < 56:
            self.fail("'avih' missing or shorter than 56 bytes")
            self.avih = None
        else:
            p = avih.payload
            self.avih = dict(zip(
                ["usPerFrame", "maxBytesPerSec", "padding", "flags", "totalFrames", "initialFrames",
                 "streams", "suggestedBuffer", "width", "height"],
                struct.unpack_from("<10I", self.data, p)))
        for strl in (c for c in hdrl.children if c.list_type == "strl"):
            self.streams.append(self.read_stream(len(self.streams), strl))
        odml = hdrl.child("LIST", "odml")
        dmlh = odml.child("dmlh") if odml else None
        if dmlh is None or dmlh.size < 248:
            self.fail("'odml' 'dmlh' missing or shorter than 248 bytes")
            self.dmlh_frames = None
        else:
            self.dmlh_frames = self.u32(dmlh.payload)
        if self.avih and self.avih["streams"] != len(self.streams):
            self.fail(f"avih dwStreams {self.avih['streams']} but {len(self.streams)} 'strl' lists")

    def read_stream(self, number, strl):
        s = {"number": number, "digits": f"{number:02d}"}
        strh, strf, indx = strl.child("strh"), strl.child("strf"), strl.child("indx")
        if strh is None or strh.size < 56 or strf is None:
            self.fail(f"stream {number}: 'strh' (56 bytes) or 'strf' missing")
            s["type"] = None
            return s
        fields = struct.unpack_from("<4s4sIHHIIIIIIII4h", self.data, strh.payload)
        (s["type"], s["handler"], _, _, _, _, s["scale"], s["rate"], _, s["length"],
         s["suggestedBuffer"], _, s["sampleSize"]) = fields[:13]
        s["type"] = s["type"].decode("latin-1")
        s["suffix"] = {"vids": "dc", "auds": "wb"}.get(s["type"], "??")
        s["id"] = s["digits"] + s["suffix"]
        s["ix"] = "ix" + s["digits"]
        if s["type"] == "vids":
            self.check_video_format(s, strf, fields)
        elif s["type"] == "auds":
            self.check_audio_format(s, strf)
        s["indx"], s["strh"], s["strf"] = indx, strh, strf
        return s

    def check_video_format(self, s, strf, strh_fields):
        if strf.size < 40:
            self.fail(f"stream {s['number']}: video 'strf' of {strf.size} bytes")
            return
        bi_size, width, height, planes, _, compression = struct.unpack_from("<IiiHH4s", self.data, strf.payload)
        if bi_size != strf.size:
            self.fail(f"stream {s['number']}: biSize {bi_size} but 'strf' holds {strf.size}")
        if compression != strh_fields[1]:
            self.fail(f"stream {s['number']}: biCompression {compression!r} differs from fccHandler")
        if planes != 1:
            self.fail(f"stream {s['number']}: biPlanes {planes}")
        if s["sampleSize"] != 0:
            self.fail(f"stream {s['number']}: video dwSampleSize {s['sampleSize']}")
        rect = strh_fields[13:]
        if rect != (0, 0, abs(width), abs(height)):
            self.fail(f"stream {s['number']}: rcFrame {rect} for {width}x{height}")

    def check_audio_format(self, s, strf):
        if strf.size not in (16, 18, 40):
            self.fail(f"stream {s['number']}: audio 'strf' of {strf.size} bytes")
            return
        tag, channels, rate, avg, align, bits = struct.unpack_from("<HHIIHH", self.data, strf.payload)
        if align != channels * ((bits + 7) // 8):
            self.fail(f"stream {s['number']}: nBlockAlign {align} for {channels} x {bits} bits")
        if avg != align * rate:
            self.fail(f"stream {s['number']}: nAvgBytesPerSec {avg}, expected {align * rate}")
        if (s["scale"], s["rate"], s["sampleSize"]) != (align, align * rate, align):
            self.fail(f"stream {s['number']}: strh scale/rate/sample size "
                      f"{s['scale']}/{s['rate']}/{s['sampleSize']} do not match the format")
        if strf.size == 40:
            cb, valid, _mask = struct.unpack_from("<HHI", self.data, strf.payload + 16)
            sub_tag = self.u32(strf.payload + 24)
            if tag != 0xFFFE or cb != 22 or valid > bits or sub_tag not in (1, 3) or \
                    self.data[strf.payload + 28:strf.payload + 40] != PCM_SUBFORMAT_TAIL:
                self.fail(f"stream {s['number']}: malformed WAVEFORMATEXTENSIBLE")
        elif tag not in (1, 3):
            self.fail(f"stream {s['number']}: format tag {tag}")
        s["blockAlign"] = align

    # Data chunks

    def collect_movi_chunks(self):
        """Every data chunk and 'ix' chunk by header offset, with its segment."""
        self.data_chunks = {}
        self.ix_chunks = {}
        ids = {s.get("id"): s for s in self.streams if s.get("type")}
        ixs = {s.get("ix"): s for s in self.streams if s.get("type")}
        for seg, (riff, movi) in enumerate(self.segments):
            if movi is None:
                continue
            for c in movi.children:
                if c.code in ids:
                    self.data_chunks[c.position] = {"chunk": c, "segment": seg, "stream": ids[c.code],
                                                    "indexed": 0, "key": None}
                elif c.code in ixs:
                    self.ix_chunks[c.position] = {"chunk": c, "segment": seg, "movi": movi,
                                                  "stream": ixs[c.code], "referenced": 0}
                else:
                    self.fail(f"unexpected chunk {c.name()} at {c.position} in 'movi' of segment {seg}")

    def check_idx1(self, first):
        idx1 = first.child("idx1")
        movi = self.segments[0][1]
        firsts = [d for d in self.data_chunks.values() if d["segment"] == 0]
        if idx1 is None:
            if self.avih and self.avih["flags"] & AVIF_HASINDEX:
                self.fail("avih says AVIF_HASINDEX but there is no 'idx1'")
            return
        if idx1.size % 16:
            self.fail(f"'idx1' size {idx1.size} is not a multiple of 16")
        listed = []
        for i in range(idx1.size // 16):
            ckid, flags, offset, length = struct.unpack_from("<4sIII", self.data, idx1.payload + 16 * i)
            header = movi.position + 8 + offset
            entry = self.data_chunks.get(header)
            if entry is None:
                self.fail(f"idx1 entry {i} points at {header}, where no data chunk of the first segment is")
                continue
            c = entry["chunk"]
            if c.code != ckid.decode("latin-1") or c.size != length or entry["segment"] != 0:
                self.fail(f"idx1 entry {i} ({ckid!r}, {length}) does not match {c.code} of {c.size} bytes")
            entry["idx1_key"] = bool(flags & AVIIF_KEYFRAME)
            listed.append(header)
        if listed != sorted(d["chunk"].position for d in firsts):
            self.fail(f"'idx1' lists {len(listed)} chunks, not the {len(firsts)} of the first segment in order")

    def check_odml_indexes(self):
        for s in self.streams:
            indx = s.get("indx")
            if not s.get("type"):
                continue
            if indx is None:
                self.fail(f"stream {s['number']}: no 'indx'")
                continue
            p = indx.payload
            longs, sub, kind, in_use, chunk_id = struct.unpack_from("<HBBI4s", self.data, p)
            if (longs, sub, kind) != (4, 0, 0) or chunk_id.decode("latin-1") != s["id"]:
                self.fail(f"stream {s['number']}: super index header {longs}/{sub}/{kind}/{chunk_id!r}")
                continue
            capacity = (indx.size - 24) // 16
            if in_use > capacity:
                self.fail(f"stream {s['number']}: super index announces {in_use} entries, holds {capacity}")
            for e in range(capacity):
                offset, size, duration = struct.unpack_from("<QII", self.data, p + 24 + 16 * e)
                if e >= in_use:
                    if offset or size or duration:
                        self.fail(f"stream {s['number']}: super index entry {e} beyond nEntriesInUse is not 0")
                    continue
                self.check_std_index(s, e, offset, size, duration)
        for ix in self.ix_chunks.values():
            if ix["referenced"] != 1:
                self.fail(f"'{ix['chunk'].code}' at {ix['chunk'].position} is referenced "
                          f"{ix['referenced']} times by its super index")
        for d in self.data_chunks.values():
            if d["indexed"] != 1:
                self.fail(f"{d['chunk'].code} at {d['chunk'].position} is in {d['indexed']} standard indexes")
            elif "idx1_key" in d and d["idx1_key"] != d["key"]:
                self.fail(f"{d['chunk'].code} at {d['chunk'].position}: key flags of idx1 and ix differ")

    def check_std_index(self, s, e, offset, size, duration):
        ix = self.ix_chunks.get(offset)
        where = f"stream {s['number']}: super index entry {e}"
        if ix is None or ix["stream"] is not s:
            self.fail(f"{where} points at {offset}, where no '{s['ix']}' chunk is")
            return
        ix["referenced"] += 1
        c = ix["chunk"]
        if size != 8 + c.size:
            self.fail(f"{where}: dwSize {size}, but the chunk has {8 + c.size} bytes")
        longs, sub, kind, in_use, chunk_id, base = struct.unpack_from("<HBBI4sQ", self.data, c.payload)
        if (longs, sub, kind) != (2, 0, 1) or chunk_id.decode("latin-1") != s["id"]:
            self.fail(f"{where}: standard index header {longs}/{sub}/{kind}/{chunk_id!r}")
            return
        if c.size != 24 + 8 * in_use:
            self.fail(f"{where}: {in_use} entries announced in {c.size} bytes")
        if base != ix["movi"].position:
            self.fail(f"{where}: qwBaseOffset {base}, but its 'movi' is at {ix['movi'].position}")
        total = 0
        for k in range(min(in_use, (c.size - 24) // 8)):
            rel, raw = struct.unpack_from("<II", self.data, c.payload + 24 + 8 * k)
            header = base + rel - 8
            d = self.data_chunks.get(header)
            if d is None or d["stream"] is not s or d["segment"] != ix["segment"]:
                self.fail(f"{where}, ix entry {k}: no chunk of the stream at {header} in its segment")
                continue
            if d["chunk"].size != raw & ~DELTA_FRAME_BIT:
                self.fail(f"{where}, ix entry {k}: size {raw & ~DELTA_FRAME_BIT}, chunk has {d['chunk'].size}")
            d["indexed"] += 1
            d["key"] = not raw & DELTA_FRAME_BIT
            total += self.duration_of(s, d["chunk"].size)
        if duration != total:
            self.fail(f"{where}: dwDuration {duration}, chunks last {total}")

    @staticmethod
    def duration_of(stream, size):
        """Frames for a video chunk; sample blocks for an audio chunk."""
        align = stream.get("blockAlign")
        return size // align if stream["sampleSize"] and align else 1

    # Counts

    def check_counts(self):
        largest_chunk = 0
        video_lengths, first_frames = [], []
        for s in self.streams:
            if not s.get("type"):
                continue
            mine = [d for d in self.data_chunks.values() if d["stream"] is s]
            length = sum(self.duration_of(s, d["chunk"].size) for d in mine)
            largest = max((d["chunk"].size for d in mine), default=0)
            largest_chunk = max([largest_chunk] + [d["chunk"].size + 8 + (d["chunk"].size & 1) for d in mine])
            if s["length"] != length:
                self.fail(f"stream {s['number']}: strh dwLength {s['length']}, chunks last {length}")
            if s["suggestedBuffer"] < largest:
                self.fail(f"stream {s['number']}: dwSuggestedBufferSize {s['suggestedBuffer']} < {largest}")
            if s["type"] == "vids":
                video_lengths.append(length)
                first_frames.append(sum(1 for d in mine if d["segment"] == 0))
        if self.avih:
            if self.avih["totalFrames"] != max(first_frames, default=0):
                self.fail(f"avih dwTotalFrames {self.avih['totalFrames']}, first segment has "
                          f"{max(first_frames, default=0)} frames")
            if self.avih["suggestedBuffer"] < largest_chunk:
                self.fail(f"avih dwSuggestedBufferSize {self.avih['suggestedBuffer']} < {largest_chunk}")
        if self.dmlh_frames is not None and self.dmlh_frames != max(video_lengths, default=0):
            self.fail(f"dmlh dwTotalFrames {self.dmlh_frames}, the file has {max(video_lengths, default=0)} frames")


def check_file(path, first_limit=FIRST_RIFF_LIMIT, avix_limit=AVIX_LIMIT):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return Checker(data, first_limit, avix_limit).check()
    except struct.error as error:  # a record cut by the end of the file
        return [f"record runs past the end of the file: {error}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--first-limit", type=int, default=FIRST_RIFF_LIMIT)
    parser.add_argument("--avix-limit", type=int, default=AVIX_LIMIT)
    args = parser.parse_args()
    failed = False
    for path in args.files:
        problems = check_file(path, args.first_limit, args.avix_limit)
        for p in problems:
            print(f"{path}: {p}")
        failed = failed or bool(problems)
        if not problems:
            print(f"{path}: ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
