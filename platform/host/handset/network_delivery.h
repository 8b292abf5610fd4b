// Deliveries to the other devices of the network that a Send of this device could not
// make (the other store locked past its wait, corrupt or gone): they are tried again
// when the handset starts and after each later Send.
#pragma once

#include <cstddef>

namespace handset::mapi {

// Tries every pending delivery of the current device once; those that arrive are no
// longer pending. Returns how many arrived. Nothing is tried off the network.
size_t RetryPendingDeliveries();

} // namespace handset::mapi
