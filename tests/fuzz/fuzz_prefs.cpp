// The preference store opened on any bytes as its file: it opens (a file that is no store is moved
// aside and a fresh one made), reads what it can, and a value committed after that is there when
// the store is opened again, unless the log says why it is not.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs_store.h"
#include "fuzz.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "dh-fuzz-prefs-XXXXXX").string();
        dh::fuzz::Require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
        return fs::path(pattern);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    dh::fuzz::RegisterAll();
    for (const auto& e : fs::directory_iterator(Scratch())) fs::remove_all(e.path());
    const std::string path = (Scratch() / "prefs.db").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    dh::Log log;
    {
        auto store = dh::OpenSqlitePrefStore(path, log);
        for (const std::string& key : store->Keys()) (void)store->GetInt(key);
        store->SetInt("fuzz.kept", 7);
        store->Commit();
    }
    const std::size_t linesBefore = log.Written();
    auto again = dh::OpenSqlitePrefStore(path, log);
    const bool said = linesBefore > 0 || log.Written() > linesBefore;
    dh::fuzz::Require(again->GetInt("fuzz.kept", -1) == 7 || said, "a committed value is kept or the log says why");
    return 0;
}
