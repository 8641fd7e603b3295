// The ZIP module: archives written by libzip.
#include "export/dwf/ZipWriter.h"

#include <vector>
#include <zip.h>

namespace {

using qx::exporter::CZipWriter;

class LibZipWriter : public CZipWriter {
public:
    explicit LibZipWriter(zip_t* archive) : m_zip(archive) {}
    ~LibZipWriter() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    bool Add(const QByteArray& name, const QByteArray& bytes, bool compress,
             const QByteArray& password) override
    {
        if (!m_zip)
            return false;
        // The archive reads the entry when it is written: it keeps a share of the caller's bytes
        // until then (never changed, so never copied) rather than a copy of them.
        m_kept.push_back(bytes);
        zip_source_t* source =
            zip_source_buffer(m_zip, m_kept.back().constData(), zip_uint64_t(bytes.size()), 0);
        if (!source) {
            m_kept.pop_back();
            return false;
        }
        const zip_int64_t index = zip_file_add(m_zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        zip_set_file_compression(m_zip, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        return password.isEmpty() || zip_file_set_encryption(m_zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                                             password.constData()) == 0;
    }

    bool Close() override
    {
        if (!m_zip || zip_close(m_zip) != 0)
            return false;
        m_zip = nullptr;
        m_kept.clear();
        return true;
    }

private:
    zip_t* m_zip;
    // Destroyed after the archive is written or discarded in the destructor's body.
    std::vector<QByteArray> m_kept;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CZipWriter* qxOpenZipWriter(const QByteArray& path)
{
    int err = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_TRUNCATE, &err);
    return archive ? new LibZipWriter(archive) : nullptr;
}
