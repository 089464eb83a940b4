/*
 * Serves one scalar object through the agent's scalar helper, for GET and for the phases of a SET.
 * handle() takes the agent's call, names the request being answered to RequestReads, and passes
 * each varbind to run(), which works on the column descriptor and answers a status. RESERVE2 keeps
 * the requested value and the undo copy, ACTION marks the write, and COMMIT, UNDO or FREE end the
 * SET by dropping these records. They live in the object between calls, so each phase relies on
 * the earlier ones having run.
 */
#include "mibs/common/scalar.h"

#include "mibs/common/request_reads.h"

namespace mibtable {

bool Scalar::register_with_agent() {
    // Without a check the agent itself refuses a SET; run() tests the same in RESERVE1 for callers
    // that drive it without the agent.
    int access = spec_.column.check ? HANDLER_CAN_RWRITE : HANDLER_CAN_RONLY;
    netsnmp_handler_registration* reg = netsnmp_create_handler_registration(
        spec_.name.c_str(), &Scalar::handle, spec_.scalar_oid.data(), spec_.scalar_oid.size(), access);
    if (!reg) {
        snmp_log(LOG_ERR, "malloc failed in registering %s\n", spec_.name.c_str());
        return false;
    }
    // handle() is static and finds the object through this pointer, so the Scalar must outlive its
    // registration.
    reg->handler->myvoid = this;
    return netsnmp_register_scalar(reg) == MIB_REGISTERED_OK;
}

int Scalar::run(int mode, long transaction, const Value& value, std::optional<Value>* answer) {
    // Records of a SET that ended without its last phase reaching this
    // scalar never leak into the next one.
    if (mode == MODE_SET_RESERVE1 && transaction != transaction_) release();
    transaction_ = transaction;
    switch (mode) {
    case MODE_GET:
        *answer = column_answer(spec_.column, row_);
        return *answer ? SNMP_ERR_NOERROR : SNMP_NOSUCHINSTANCE;
    case MODE_SET_RESERVE1:
        reserved_ = true;
        return spec_.column.check ? SNMP_ERR_NOERROR : SNMP_ERR_NOTWRITABLE;
    case MODE_SET_RESERVE2: {
        std::optional<Value> saved;
        // Nothing is recorded until the value passes, so a refused one leaves no undo copy. Naming
        // the scalar with 5 and 5 succeeds, with 5 and 7 it ends in inconsistentValue.
        int status = column_prepare(spec_.column, row_, value, &saved);
        if (status != SNMP_ERR_NOERROR) return status;
        // The same object named twice in one request is set once and keeps
        // its first copy; twice with different values it cannot be set.
        if (requested_) return *requested_ == value ? SNMP_ERR_NOERROR : SNMP_ERR_INCONSISTENTVALUE;
        requested_ = value;
        saved_ = std::move(saved);
        return status;
    }
    case MODE_SET_ACTION: {
        if (written_) return SNMP_ERR_NOERROR;
        int status = column_write(spec_.column, row_, value);
        // A failed write that stands in the model goes back in UNDO too.
        if (status == SNMP_ERR_NOERROR ||
            (spec_.saves && spec_.saves->writer().last_failure() == Model::Failure::stood))
            written_ = true;
        return status;
    }
    case MODE_SET_COMMIT: {
        // release() clears written_, so it is read first; a second varbind for the same scalar
        // then finds it false and does not run the commit hook again.
        bool wrote = written_;
        release();
        return wrote && spec_.commit ? spec_.commit() : SNMP_ERR_NOERROR;
    }
    case MODE_SET_UNDO: {
        // Only what ACTION wrote goes back; a write-back the device could
        // not carry out still stands in the model.
        int status = written_ && saved_ ? column_restore(spec_.column, row_, *saved_) : SNMP_ERR_NOERROR;
        if (status != SNMP_ERR_NOERROR && spec_.saves && spec_.saves->writer().last_failure() == Model::Failure::stood)
            status = SNMP_ERR_NOERROR;
        release();
        return status;
    }
    case MODE_SET_FREE:
        release();
        return SNMP_ERR_NOERROR;
    default:
        snmp_log(LOG_ERR, "problem encountered in %s handler: unsupported mode\n", spec_.name.c_str());
        return SNMP_ERR_NOERROR;
    }
}

int Scalar::handle(netsnmp_mib_handler* handler, netsnmp_handler_registration*,
                   netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests) {
    auto* self = static_cast<Scalar*>(handler->myvoid);
    long transaction = reqinfo->asp && reqinfo->asp->pdu ? reqinfo->asp->pdu->transid : -1;
    enter_request(transaction);
    SetPhaseCall phase(reqinfo, requests, self->spec_.saves);
    for (netsnmp_request_info* request = requests; request; request = request->next) {
        if (request->processed) continue;
        std::optional<Value> answer;
        Value value = reqinfo->mode == MODE_GET ? Value{} : from_varbind(*request->requestvb);
        // Worked out before run(), which changes written_: ACTION sets it and UNDO clears it
        // through release().
        const bool writing = self->spec_.column.set && (reqinfo->mode == MODE_SET_ACTION ? !self->written_
                                                        : reqinfo->mode == MODE_SET_UNDO && self->written_);
        phase.before(request);
        Model* model = self->spec_.saves ? &self->spec_.saves->writer() : nullptr;
        // A count that differs after run() shows that the commit hook itself wrote to the model,
        // which save_at_commit is told.
        const unsigned long writes = model ? model->writes_made() : 0;
        int status = self->run(reqinfo->mode, transaction, value, &answer);
        // In ACTION written_ must also have become true, so a failed write that left nothing in
        // the model is not reported to the phase.
        if (reqinfo->mode == MODE_SET_ACTION ? writing && self->written_ : writing) phase.wrote();
        if (reqinfo->mode == MODE_SET_COMMIT && status == SNMP_ERR_NOERROR && model)
            status = save_at_commit(reqinfo, model, model->writes_made() != writes);
        if (answer) answer_varbind(request->requestvb, *answer);
        if (status != SNMP_ERR_NOERROR) netsnmp_set_request_error(reqinfo, request, status);
    }
    if (int status = phase.finish(); status != SNMP_ERR_NOERROR)
        netsnmp_set_request_error(reqinfo, phase.last(), status);
    enter_request(-1);
    return SNMP_ERR_NOERROR;
}

}  // namespace mibtable
