// Must not compile: the HTTPS client sits below the transfer commands.
#include "src/net/transfer_client.hpp"
#include "src/transfers/transfer_service.hpp"
