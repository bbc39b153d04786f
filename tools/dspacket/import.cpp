// `dspacket import`: the options, the messages and the exit status.
#include "import.h"

#include <iostream>

#include "core/exception.h"
#include "core/ustring.h"
#include "import_build.h"
#include "tool_error.h"

namespace dspacket {

// Runs one import and turns each failure into a message on stderr and an exit status. The import
// writes the output file itself and returns normally only after that has succeeded.
int RunImport(const std::string& inName, const std::vector<std::uint8_t>& csvBytes, const std::string& outFile,
              const ImportOptions& options)
{
    try {
        // --from-csv takes the bytes the caller has already read; otherwise the input name is
        // opened as an SQLite database.
        if (options.csv)
            ImportCsv(csvBytes, options, outFile);
        else
            ImportSqlite(inName, options, outFile);
        return 0;
    } catch (const ToolError& e) {
        std::cerr << "dspacket: " << e.message << '\n';
        // A ToolError carries its full message and its own status, for example 2 for a value its
        // column cannot hold.
        return e.status;
    } catch (const core::Exception& e) {
        // core::Exception is reported as a failure to write outFile; any other std::exception is
        // reported as a failure to read the input.
        std::cerr << "dspacket: " << outFile << ": cannot write (" << core::ToUtf8(e.Message()) << ")\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "dspacket: " << inName << ": cannot import (" << e.what() << ")\n";
        return 1;
    }
}

} // namespace dspacket
