// The stream descriptions create the stream objects of their kind.

#include "read/read_audio_stream.h"
#include "read/read_video_stream.h"
#include "read/stream_wrapper.h"

namespace vegas {

std::unique_ptr<StreamWrapper> VideoStreamInfo::createWrapper(CReadFile* file) const {
    return std::make_unique<StreamWrapperT<CReadVideoStream, VideoStreamInfo>>(
        new CReadVideoStream(file));
}

std::unique_ptr<StreamWrapper> AudioStreamInfo::createWrapper(CReadFile* file) const {
    return std::make_unique<StreamWrapperT<CReadAudioStream, AudioStreamInfo>>(
        new CReadAudioStream(file));
}

}  // namespace vegas
