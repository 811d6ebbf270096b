#pragma once

#include <string>
#include <vector>

namespace lumivex::cli {

// One picture of a batch: where it is read from, and the folder below DIR its output goes to
// (empty for an input named directly, the path below the given folder for one found in it).
struct BatchInput {
    std::string path;
    std::string subfolder;
    std::string failure;  // why the input cannot even be listed, or ""
};

struct InputWalk {
    bool recursive = false;  // folders among the names are walked
    bool hidden = false;     // names starting with "." are taken too
};

// The inputs of a batch, in the order given; each folder, when walked, gives its picture files
// (known by their extensions) in name order, its hidden entries skipped unless asked for, and
// never follows a symbolic link to a folder, so that no link can make a walk loop. A folder that
// cannot be read is one input whose failure says why.
std::vector<BatchInput> listInputs(std::vector<std::string> names, InputWalk walk);

// The names in the list file `path` ("-": standard input), one a line, or separated by NUL
// bytes when `nulSeparated` (as find -print0 writes them); empty names are skipped. Throws
// CodecError naming the list when it cannot be read.
std::vector<std::string> readNameList(const std::string& path, bool nulSeparated);

}  // namespace lumivex::cli
