#pragma once

#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_records.pb.h"
#include "metricsrecorder/events.h"
#include "metricsrecorder/metrics_queue.h"
#include "metricsrecorder/metrics_recorder.h"
#include "metricsrecorder/record_manager.h"
#include "metricsrecorder/recorder_session.h"
#include "metricsrecorder/transport_interface.h"

// The generic metrics-recorder library, applied to the product's record schema.

namespace sablewick::logging {

namespace metricsrecorder = ::lumen::games::metricsrecorder;

using metricsrecorder::RecorderSession;
using metricsrecorder::StatisticsProto;
using metricsrecorder::TransportInterface;
using ::wireless_torvik_lumen_sablewick::GlobalState;
using ::wireless_torvik_lumen_sablewick::RecordDetails;
using ::wireless_torvik_lumen_sablewick::SablewickRecordBatch;
using ::wireless_torvik_lumen_sablewick::SessionInvariants;

using BorrowedDetails = metricsrecorder::BorrowedDetails<RecordDetails>;
using MetricsRecorder = metricsrecorder::MetricsRecorder<RecordDetails>;
using MetricsQueue = metricsrecorder::MetricsQueue<RecordDetails>;
using RecordManager = metricsrecorder::RecordManager<SablewickRecordBatch, RecordDetails>;

using InstantEvent = metricsrecorder::InstantEvent<RecordDetails>;
using ElapsedEvent = metricsrecorder::ElapsedEvent<RecordDetails>;
using DurationEvent = metricsrecorder::DurationEvent<RecordDetails>;
using HighFrequencyEvent = metricsrecorder::HighFrequencyEvent<RecordDetails>;
using HistogramRecord = metricsrecorder::HistogramRecord<RecordDetails>;
using StatisticsRecord = metricsrecorder::StatisticsRecord<RecordDetails>;

}  // namespace sablewick::logging
