<html>
<head>
<meta name="page" content="access">
</head>
<body class='access'>
<h1><?cs var:localize("access.title") ?></h1>
<?cs if:acl_message && !KX.err ?><p class='message' role='status'><?cs var:html_escape(acl_message) ?></p><?cs /if ?>
<?cs def:acl_section(radio, list, status_field, auth_field, action, list_field) ?>
<section class='acl' id="acl-<?cs var:radio ?>">
<h2><?cs var:localize("access.radio:" + radio) ?></h2>
<?cs set:access.bss = radio + "bssvap0" ?>
<form class='control' method="post" action="webadmin">
<input type="hidden" name="action" value="<?cs var:action ?>">
<input type="hidden" name="acl_status" value="1">
<label for="<?cs var:radio ?>-acl-status"><?cs var:localize("access.control") ?></label>
<select id="<?cs var:radio ?>-acl-status" name="<?cs var:status_field ?>">
<option value="accept-list"<?cs if:device.bss_s[access.bss].mac_acl_mode == "accept-list" ?> selected<?cs /if ?>><?cs var:localize("access.accept_only") ?></option>
<option value="deny-list"<?cs if:device.bss_s[access.bss].mac_acl_mode != "accept-list" ?> selected<?cs /if ?>><?cs var:localize("access.everyone") ?></option>
</select>
<label for="<?cs var:radio ?>-acl-auth"><?cs var:localize("access.auth_type") ?></label>
<select id="<?cs var:radio ?>-acl-auth" name="<?cs var:auth_field ?>">
<?cs each:t = Features.access.auth_types ?><option value="<?cs var:name(t) ?>"<?cs if:device.bss_s[access.bss].mac_acl_auth_type == name(t) ?> selected<?cs /if ?>><?cs var:localize("access.auth." + name(t)) ?></option>
<?cs /each ?></select>
<button type="submit"><?cs var:localize("access.apply") ?></button>
</form>
<form class='list' method="post" action="webadmin">
<input type="hidden" name="action" value="mac_del">
<input type="hidden" name="acl_status" value="1">
<input type="hidden" name="acl-list-radio" value="<?cs var:radio ?>">
<ul class='macs'>
<?cs set:access.i = 0 ?><?cs each:m = device.mac_acl_s ?><?cs if:m.name == list ?><li><input type="text" class='mac' name="<?cs var:list_field ?>.<?cs var:access.i ?>" value="<?cs var:html_escape(m.mac) ?>" maxlength="17"></li>
<?cs set:access.i = access.i + 1 ?><?cs /if ?><?cs /each ?>
<li><input type="text" class='mac new' id="<?cs var:radio ?>-new-mac" name="<?cs var:list_field ?>.<?cs var:access.i ?>" value="" maxlength="17" placeholder="00:11:22:33:44:55"></li>
</ul>
<button type="submit"><?cs var:localize("access.save_list") ?></button>
</form>
<form class='add-mac' method="post" action="webadmin">
<input type="hidden" name="action" value="acl_mac">
<input type="hidden" name="acl_status" value="1">
<input type="hidden" name="acl-list-radio" value="<?cs var:radio ?>">
<label for="<?cs var:radio ?>-add-mac"><?cs var:localize("access.add_mac") ?></label>
<input type="text" class='mac' id="<?cs var:radio ?>-add-mac" name="mac-acl.mac" value="" maxlength="17" placeholder="00:11:22:33:44:55">
<button type="submit"><?cs var:localize("access.add") ?></button>
</form>
<form class='allow' method="post" action="webadmin">
<input type="hidden" name="action" value="allow_list">
<input type="hidden" name="acl_status" value="1">
<input type="hidden" name="acl-list-radio" value="<?cs var:radio ?>">
<fieldset><legend><?cs var:localize("access.add_macs") ?></legend>
<?cs loop:i = #0, #3, #1 ?><input type="text" class='mac' name="allow-list.<?cs var:i ?>" value="" maxlength="17" placeholder="00:11:22:33:44:55">
<?cs /loop ?></fieldset>
<button type="submit"><?cs var:localize("access.add") ?></button>
</form>
</section>
<?cs /def ?>
<?cs call:acl_section("wlan0", "acceptList0", "accessControlStatus1", "accessControlAuthType1", "acl_control1", "mac-add-list") ?>
<?cs call:acl_section("wlan1", "acceptList1", "accessControlStatus", "accessControlAuthType", "acl_control", "mac-add-list1") ?>
<section class='acl' id="acl-default">
<h2><?cs var:localize("access.default") ?></h2>
<form class='list' method="post" action="webadmin">
<input type="hidden" name="action" value="mac_filtering">
<input type="hidden" name="acl_status" value="1">
<input type="hidden" name="Update" value="1">
<ul class='macs'>
<?cs set:access.i = 0 ?><?cs each:m = device.mac_acl_s ?><?cs if:m.name == "default" ?><li><input type="text" class='mac' name="mac-address-list.<?cs var:access.i ?>" value="<?cs var:html_escape(m.mac) ?>" maxlength="17"></li>
<?cs set:access.i = access.i + 1 ?><?cs /if ?><?cs /each ?>
<li><input type="text" class='mac new' id="default-new-mac" name="mac-address-list.<?cs var:access.i ?>" value="" maxlength="17" placeholder="00:11:22:33:44:55"></li>
</ul>
<button type="submit"><?cs var:localize("access.save_default") ?></button>
</form>
</section>
</body>
</html>
