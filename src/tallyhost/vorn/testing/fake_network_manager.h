/*
 * Lets tests drive PooledNetworkManager with a function that plays the network. CreateRequest
 * wraps each request in a Request, whose Perform hands the function the input, the places for the
 * reply and a way to ask about cancellation. The manager owns the function and requests only refer
 * to it, so the workers must stop before it is destroyed.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "absl/synchronization/notification.h"
#include "vorn/net/pooled_network_manager.h"

namespace vorn::net {

// A manager with real workers, which call a function in place of the network.
class FakeNetworkManager : public PooledNetworkManager {
 public:
  // Valid only during the call. The references lead to the arguments of Perform and to the
  // Request, and `cancelled` holds a bare pointer to that Request, so the function must keep none
  // of them.
  struct Exchange {
    const RequestUrl& url;
    const HttpRequest& request;
    std::string& response_body;
    std::vector<std::string>& header_lines;
    std::function<bool()> cancelled;
  };
  using Network = std::function<RequestResult(const Exchange&)>;

  // `destroyed`, if given, is notified once the workers are joined.
  static base::ReferentPtr<AbstractNetworkManager> Create(
      Network network, absl::Notification* destroyed = nullptr,
      absl::Duration exchange_limit = absl::InfiniteDuration()) {
    return base::MakeReferent<FakeNetworkManager>(nullptr, std::move(network), destroyed,
                                                  exchange_limit);
  }

  FakeNetworkManager(Network network, absl::Notification* destroyed, absl::Duration exchange_limit)
      : PooledNetworkManager(exchange_limit), network_(std::move(network)), destroyed_(destroyed) {}

  ~FakeNetworkManager() override {
    // Leaving this to the base destructor would be too late: network_ is destroyed before that
    // runs, while a worker could still be calling it.
    StopWorkers();
    if (destroyed_ != nullptr) destroyed_->Notify();
  }

  std::string GetName() const override { return "FakeNetworkManager"; }

 private:
  class Request : public BlockingRequest {
   public:
    Request(ActiveRequestPtr active, HttpRequest request, Clock::time_point deadline,
            const Network& network)
        : BlockingRequest(std::move(active), deadline),
          request_(std::move(request)),
          network_(network) {}

   private:
    RequestResult Perform(ActiveRequest& active, std::vector<std::string>& header_lines) override {
      return network_({active.url(), request_, active.response_body(), header_lines,
                       [this] { return cancelled(); }});
    }

    const HttpRequest request_;
    const Network& network_;
  };

  BlockingRequestPtr CreateRequest(const ActiveRequestPtr& active, const HttpRequest& request,
                                   BlockingRequest::Clock::time_point deadline) override {
    return base::MakeReferent<Request>(nullptr, active, request, deadline, network_);
  }

  // Requests on different workers share this one function, so it must bear calls from several
  // threads at once.
  const Network network_;
  absl::Notification* const destroyed_;
};

}  // namespace vorn::net
