// The resolver's result codes as the program names them; lookups the local files answer.
#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

#include "fakes/FakePlatform.h"
#include "platform/linux/ReverseLookup.h"

namespace tarvex::test {
namespace {

TEST(ReverseLookup, ResolverResultsMapOntoTheProgramsErrorCodes) {
    const struct {
        int gai;
        int error;
        int code;
    } cases[] = {
        {0, 0, 0},
        {EAI_NONAME, 0, lookup_error::kHostNotFound},
        {EAI_AGAIN, 0, lookup_error::kTryAgain},
        {EAI_FAIL, 0, lookup_error::kNoRecovery},
        {EAI_NODATA, 0, lookup_error::kNoData},
        {EAI_FAMILY, 0, lookup_error::kFault},
        {EAI_MEMORY, 0, lookup_error::kNoBuffers},
        {EAI_OVERFLOW, 0, lookup_error::kNoBuffers},
        {EAI_SYSTEM, ENETDOWN, lookup_error::kNetworkDown},
        {EAI_SYSTEM, ENETUNREACH, lookup_error::kNetworkDown},
        {EAI_SYSTEM, ENOBUFS, lookup_error::kNoBuffers},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupErrorOf(c.gai, c.error), c.code) << c.gai;

    // Anything else is an error all the same, one the program has no text for.
    for (const int gai : {EAI_SERVICE, EAI_SOCKTYPE}) {
        const int code = LookupErrorOf(gai, 0);
        EXPECT_NE(code, 0) << gai;
        for (const int known : {11001, 11002, 11003, 11004, 10014, 10050, 10055}) {
            EXPECT_NE(code, known) << gai;
        }
    }
    EXPECT_NE(LookupErrorOf(EAI_SYSTEM, EACCES), 0);
}

// /etc/hosts answers for 127.0.0.1 before any name server is asked.
TEST(ReverseLookup, LocalhostIsNamedFromTheHostsFile) {
    const ReverseLookupAnswer answer = ResolveAddress(Addr("127.0.0.1"));
    ASSERT_EQ(answer.error, 0);
    EXPECT_EQ(answer.name, "localhost");
    EXPECT_EQ(answer.address, Addr("127.0.0.1"));
}

}  // namespace
}  // namespace tarvex::test
