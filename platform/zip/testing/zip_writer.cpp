#include "platform/zip/testing/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>

namespace ziparchive {

namespace {

std::string LibzipErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text != nullptr ? text : "unknown libzip error";
}

}  // namespace

ZipWriter::~ZipWriter() {
    if (m_archive != nullptr) {
        zip_discard(m_archive);
    }
}

bool ZipWriter::Fail(const char* operation) {
    m_errorText = std::string(operation) + ": " + LibzipErrorText(zip_get_error(m_archive));
    return false;
}

bool ZipWriter::Create(const std::string& path) {
    int code = 0;
    m_archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (m_archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_errorText = "Could not create " + path + ": " + LibzipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    return true;
}

bool ZipWriter::AddFile(const std::string& name, std::string data, bool store) {
    if (m_archive == nullptr) {
        return false;
    }
    // libzip frees the copy when the archive is written or discarded.
    void* copy = std::malloc(data.empty() ? 1 : data.size());
    if (copy == nullptr) {
        return false;
    }
    std::copy(data.begin(), data.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(m_archive, copy, data.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return Fail("zip_source_buffer");
    }
    const zip_int64_t index = zip_file_add(m_archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
        zip_source_free(source);
        return Fail("zip_file_add");
    }
    zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index),
                             store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    return true;
}

bool ZipWriter::AddDirectory(const std::string& name) {
    if (m_archive == nullptr) {
        return false;
    }
    return zip_dir_add(m_archive, name.c_str(), ZIP_FL_ENC_RAW) >= 0 || Fail("zip_dir_add");
}

bool ZipWriter::AddSymlink(const std::string& name, const std::string& target) {
    if (!AddFile(name, target, true)) {
        return false;
    }
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), ZIP_FL_ENC_RAW);
    const zip_uint32_t mode = S_IFLNK | 0777;
    return (index >= 0 && zip_file_set_external_attributes(m_archive, static_cast<zip_uint64_t>(index), 0,
                                                           ZIP_OPSYS_UNIX, mode << 16) == 0) ||
           Fail("zip_file_set_external_attributes");
}

bool ZipWriter::Close() {
    if (m_archive == nullptr) {
        return false;
    }
    if (zip_close(m_archive) != 0) {
        Fail("zip_close");
        zip_discard(m_archive);
        m_archive = nullptr;
        return false;
    }
    m_archive = nullptr;
    return true;
}

}  // namespace ziparchive
