// The video export's recording replaced by one that throws, under the module's
// real entry: what a module throws must never reach the program.
#include <stdexcept>

#include "host/video/video_export.h"

namespace host {

int RunHeadlessRecording(const Options&, PngWriter) { throw std::runtime_error("the recording threw"); }

}  // namespace host
