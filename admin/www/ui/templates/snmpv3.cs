<html>
<head>
<meta name="page" content="snmpv3">
</head>
<body class='snmpv3'>
<h1><?cs var:localize("snmpv3.title") ?></h1>
<script>
// Each form's fields become one row of its list, joined by the list's separator.
function joinRow(form) {
  var parts = [];
  form.querySelectorAll('[data-field]').forEach(function (f) { parts.push(f.value); });
  form.querySelector('input.row').value = parts.join(form.dataset.separator);
  return true;
}
</script>
<section id='targets'><h2><?cs var:localize("snmpv3.targets") ?></h2>
<table><?cs each:t = device.snmp_target_s ?><tr><td><?cs var:html_escape(t.host) ?></td><td><?cs var:html_escape(t.port) ?></td><td><?cs var:html_escape(t.user_name) ?></td></tr>
<?cs /each ?></table>
<form class='v3-list' method="post" action="webadmin">
<input type="hidden" name="action" value="v3targ"><input type="hidden" name="Update" value="1">
<?cs set:v3.i = 0 ?><?cs each:t = device.snmp_target_s ?><input type="text" class='row' name="target-data-list.<?cs var:v3.i ?>" value="<?cs var:html_escape(t.host + "----" + t.port + "----" + t.user_name) ?>">
<?cs set:v3.i = v3.i + 1 ?><?cs /each ?><button type="submit"><?cs var:localize("snmpv3.save_list") ?></button>
</form>
<form class='v3' method="post" action="webadmin" data-separator="----" onsubmit="return joinRow(this)">
<input type="hidden" name="action" value="v3targ"><input type="hidden" class='row' name="target-data-list.0" value="">
<label><?cs var:localize("snmpv3.host") ?> <input type="text" id="target-host" data-field></label>
<label><?cs var:localize("snmpv3.port") ?> <input type="text" id="target-port" data-field value="162"></label>
<label><?cs var:localize("snmpv3.user") ?> <input type="text" id="target-user" data-field></label>
<button type="submit"><?cs var:localize("snmpv3.add") ?></button>
</form></section>
<section id='groups'><h2><?cs var:localize("snmpv3.groups") ?></h2>
<table><?cs each:g = device.snmp_group_s ?><tr class='group'><td><?cs var:html_escape(g.name) ?></td><td><?cs var:html_escape(g.secur_level) ?></td><td><?cs var:html_escape(g.write_view) ?></td><td><?cs var:html_escape(g.read_view) ?></td></tr>
<?cs /each ?></table>
<form class='v3-list' method="post" action="webadmin">
<input type="hidden" name="action" value="v3groups"><input type="hidden" name="Update" value="1">
<?cs set:v3.i = 0 ?><?cs each:g = device.snmp_group_s ?><?cs if:g.name != "RWPriv" && g.name != "RWAuth" && g.name != "RO" ?><input type="text" class='row' name="group-data-list.<?cs var:v3.i ?>" value="<?cs var:html_escape(g.name + "--" + g.secur_level + "--" + g.write_view + "--" + g.read_view) ?>">
<?cs set:v3.i = v3.i + 1 ?><?cs /if ?><?cs /each ?><button type="submit"><?cs var:localize("snmpv3.save_list") ?></button>
</form>
<form class='v3' method="post" action="webadmin" data-separator="--" onsubmit="return joinRow(this)">
<input type="hidden" name="action" value="v3groups"><input type="hidden" class='row' name="group-data-list.0" value="">
<label><?cs var:localize("snmpv3.name") ?> <input type="text" id="group-name" data-field></label>
<label><?cs var:localize("snmpv3.level") ?> <select id="group-level" data-field><option value="noAuthNoPriv">noAuthNoPriv</option><option value="authNoPriv">authNoPriv</option><option value="authPriv" selected>authPriv</option></select></label>
<label><?cs var:localize("snmpv3.write_view") ?> <input type="text" id="group-write" data-field value="view-none"></label>
<label><?cs var:localize("snmpv3.read_view") ?> <input type="text" id="group-read" data-field value="view-all"></label>
<button type="submit"><?cs var:localize("snmpv3.add") ?></button>
</form></section>
<section id='views'><h2><?cs var:localize("snmpv3.views") ?></h2>
<table><?cs each:v = device.snmp_view_s ?><tr class='view'><td><?cs var:html_escape(v.name) ?></td><td><?cs var:html_escape(v.type) ?></td><td><?cs var:html_escape(v.oid) ?></td><td><?cs var:html_escape(v.mask) ?></td></tr>
<?cs /each ?></table>
<form class='v3-list' method="post" action="webadmin">
<input type="hidden" name="action" value="v3views"><input type="hidden" name="Update" value="1">
<?cs set:v3.i = 0 ?><?cs each:v = device.snmp_view_s ?><?cs if:v.name != "view-all" && v.name != "view-none" ?><input type="text" class='row' name="view-data-list.<?cs var:v3.i ?>" value="<?cs var:html_escape(v.name + "----" + v.type + "----" + v.oid + "----" + v.mask) ?>">
<?cs set:v3.i = v3.i + 1 ?><?cs /if ?><?cs /each ?><button type="submit"><?cs var:localize("snmpv3.save_list") ?></button>
</form>
<form class='v3' method="post" action="webadmin" data-separator="----" onsubmit="return joinRow(this)">
<input type="hidden" name="action" value="v3views"><input type="hidden" class='row' name="view-data-list.0" value="">
<label><?cs var:localize("snmpv3.name") ?> <input type="text" id="view-name" data-field></label>
<label><?cs var:localize("snmpv3.type") ?> <select id="view-type" data-field><option value="included">included</option><option value="excluded">excluded</option></select></label>
<label><?cs var:localize("snmpv3.oid") ?> <input type="text" id="view-oid" data-field></label>
<label><?cs var:localize("snmpv3.mask") ?> <input type="text" id="view-mask" data-field></label>
<button type="submit"><?cs var:localize("snmpv3.add") ?></button>
</form></section>
<section id='users'><h2><?cs var:localize("snmpv3.users") ?></h2>
<table><?cs each:u = device.snmp_user_s ?><tr class='user'><td><?cs var:html_escape(u.name) ?></td><td><?cs var:html_escape(u.group) ?></td><td><?cs var:html_escape(u.auth_type) ?></td><td><?cs var:html_escape(u.priv_type) ?></td></tr>
<?cs /each ?></table>
<form class='v3-list' method="post" action="webadmin">
<input type="hidden" name="action" value="v3users"><input type="hidden" name="Update" value="1">
<?cs set:v3.i = 0 ?><?cs each:u = device.snmp_user_s ?><?cs set:v3.auth = "" ?><?cs if:string.length(u.auth_pass) ?><?cs set:v3.auth = "@unchanged@" ?><?cs /if ?><?cs set:v3.priv = "" ?><?cs if:string.length(u.priv_pass) ?><?cs set:v3.priv = "@unchanged@" ?><?cs /if ?><input type="text" class='row' name="user-data-list.<?cs var:v3.i ?>" value="<?cs var:html_escape(u.name + "--" + u.group + "--" + u.auth_type + "--" + v3.auth + "--" + u.priv_type + "--" + v3.priv) ?>">
<?cs set:v3.i = v3.i + 1 ?><?cs /each ?><button type="submit"><?cs var:localize("snmpv3.save_list") ?></button>
</form>
<form class='v3' method="post" action="webadmin" data-separator="--" onsubmit="return joinRow(this)">
<input type="hidden" name="action" value="v3users"><input type="hidden" class='row' name="user-data-list.0" value="">
<label><?cs var:localize("snmpv3.name") ?> <input type="text" id="user-name" data-field></label>
<label><?cs var:localize("snmpv3.group") ?> <input type="text" id="user-group" data-field></label>
<label><?cs var:localize("snmpv3.auth") ?> <select id="user-auth" data-field><option value="none">none</option><option value="MD5">MD5</option><option value="SHA" selected>SHA</option></select></label>
<label><?cs var:localize("snmpv3.auth_pass") ?> <input type="password" id="user-auth-pass" data-field autocomplete="off"></label>
<label><?cs var:localize("snmpv3.priv") ?> <select id="user-priv" data-field><option value="none">none</option><option value="DES">DES</option><option value="AES" selected>AES</option></select></label>
<label><?cs var:localize("snmpv3.priv_pass") ?> <input type="password" id="user-priv-pass" data-field autocomplete="off"></label>
<button type="submit"><?cs var:localize("snmpv3.add") ?></button>
</form></section>
</body>
</html>
